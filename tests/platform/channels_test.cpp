#include <gtest/gtest.h>

#include "platform/channels.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::read_file;
using test::TempDir;
using test::write_file;

TEST(Channels, CrlfRecordsReadLikeLf) {
  TempDir dir;
  write_file("a.txt", "one\r\ntwo\r\n\r\nlast");
  auto& ch = channels();
  ASSERT_TRUE(ch.open(10, "a.txt", OpenStatus::old));
  EXPECT_EQ(*ch.read(10), "one");
  EXPECT_EQ(*ch.read(10), "two");
  EXPECT_EQ(*ch.read(10), "");
  EXPECT_EQ(*ch.read(10), "last");
  EXPECT_FALSE(ch.read(10));
  ch.backspace(10);
  EXPECT_EQ(*ch.read(10), "last");
  ch.rewind(10);
  EXPECT_EQ(*ch.read(10), "one");
  ch.close(10);
}

// Files of older editors end their lines with a lone CR; every reader
// takes LF, CRLF and a lone CR alike, in any mix.
TEST(Channels, LoneCrEndsARecordLikeLfAndCrlf) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"lone CR", "one\rtwo\r\rlast\r", {"one", "two", "", "last"}},
      {"mixed", "one\r\ntwo\rthree\nlast", {"one", "two", "three", "last"}},
      {"CR before CRLF", "one\r\r\n", {"one", ""}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(split_records(c.text), c.records);
    TempDir dir;
    write_file("a.txt", c.text);
    std::vector<std::string> lines = {"stale"};
    ASSERT_TRUE(read_records("a.txt", lines));
    EXPECT_EQ(lines, c.records);
    auto& ch = channels();
    ASSERT_TRUE(ch.open(10, "a.txt", OpenStatus::old));
    for (const auto& r : c.records) EXPECT_EQ(ch.read(10), r);
    EXPECT_FALSE(ch.read(10));
    EXPECT_EQ(ch.records(10), c.records.size());
    ch.close(10);
  }
  std::vector<std::string> none;
  EXPECT_FALSE(read_records("missing.txt", none));
}

// A UTF-8 byte-order mark that an editor writes at the start of a file is
// no part of the first record; the records and their line numbers are those
// of the file without it. Anywhere else its bytes are text.
TEST(Channels, ByteOrderMarkAtTheStartIsNoPartOfTheFirstRecord) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"LF", bom + "one\ntwo\n", {"one", "two"}},
      {"CRLF, no last line end", bom + "one\r\ntwo", {"one", "two"}},
      {"lone CR", bom + "one\rtwo\r", {"one", "two"}},
      {"an empty first record", bom + "\r\none\n", {"", "one"}},
      {"the mark alone", bom, {}},
      {"the mark and a line end", bom + "\n", {""}},
      {"a second mark is text", bom + bom + "one\n", {bom + "one"}},
      {"inside the file", "one\n" + bom + "two\n", {"one", bom + "two"}},
      {"not at the start of the record", "x" + bom + "\n", {"x" + bom}},
      {"two bytes of it are text", "\xEF\xBBone\n", {"\xEF\xBBone"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(split_records(c.text), c.records);
    TempDir dir;
    write_file("a.txt", c.text);
    std::vector<std::string> lines;
    ASSERT_TRUE(read_records("a.txt", lines));
    EXPECT_EQ(lines, c.records);
    auto& ch = channels();
    ASSERT_TRUE(ch.open(10, "a.txt", OpenStatus::old));
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ(ch.read(10), c.records[i]);
      EXPECT_EQ(ch.records_read(10), i + 1);
    }
    EXPECT_FALSE(ch.read(10));
    ch.backspace(10);
    ch.backspace(10);
    if (c.records.size() >= 2) {
      EXPECT_EQ(ch.read(10), c.records[c.records.size() - 2]);
    }
    ch.rewind(10);
    if (!c.records.empty()) {
      EXPECT_EQ(ch.read(10), c.records[0]);
    }
    ch.close(10);
  }
}

TEST(Channels, OpenStatuses) {
  TempDir dir;
  auto& ch = channels();
  EXPECT_FALSE(ch.open(10, "missing.txt", OpenStatus::old));
  EXPECT_FALSE(ch.is_open(10));
  write_file("out.txt", "old content\n");
  ASSERT_TRUE(ch.open(11, "out.txt", OpenStatus::fresh));
  ch.write(11, "new");
  ch.close(11);
  EXPECT_EQ(read_file("out.txt"), "new\n");
  // As it stands: the records are there to read; a write replaces from the position on.
  write_file("t.txt", "a\nb\nc\n");
  ASSERT_TRUE(ch.open(12, "t.txt", OpenStatus::asis));
  EXPECT_EQ(*ch.read(12), "a");
  ch.write(12, "B");
  ch.close(12);
  EXPECT_EQ(read_file("t.txt"), "a\nB\n");
  ASSERT_TRUE(ch.open(12, "created.txt", OpenStatus::asis));
  ch.write(12, "x");
  ch.close(12);
  EXPECT_EQ(read_file("created.txt"), "x\n");
}

TEST(Channels, WrittenFileReadBackAfterRewind) {
  TempDir dir;
  auto& ch = channels();
  ASSERT_TRUE(ch.open(16, "scratch.tmp", OpenStatus::fresh));
  ch.write(16, "r1");
  ch.write(16, "r2");
  ch.backspace(16);
  EXPECT_EQ(*ch.read(16), "r2");
  ch.rewind(16);
  EXPECT_EQ(*ch.read(16), "r1");
  ch.write(16, "R2");  // replaces from record 2 on
  ch.rewind(16);
  EXPECT_EQ(*ch.read(16), "r1");
  EXPECT_EQ(*ch.read(16), "R2");
  EXPECT_FALSE(ch.read(16));
  ch.close(16, false);
  EXPECT_FALSE(file_exists("scratch.tmp"));
}

TEST(Channels, ReopeningAChannelKeepsTheFormerFile) {
  TempDir dir;
  auto& ch = channels();
  ASSERT_TRUE(ch.open(14, "first.txt", OpenStatus::fresh));
  ch.write(14, "kept");
  ASSERT_TRUE(ch.open(14, "second.txt", OpenStatus::fresh));
  EXPECT_EQ(ch.name(14), "second.txt");
  ch.close_all();
  EXPECT_EQ(read_file("first.txt"), "kept\n");
  EXPECT_FALSE(ch.is_open(14));
}

TEST(Channels, RecordsCountedAndCutBack) {
  TempDir dir;
  auto& ch = channels();
  EXPECT_EQ(ch.records(30), 0u);  // closed
  ASSERT_TRUE(ch.open(30, "c.txt", OpenStatus::fresh));
  ch.write(30, "a");
  ch.write(30, "b");
  EXPECT_EQ(ch.records(30), 2u);
  ch.write(30, "c");
  ch.write(30, "d");
  ch.keep_records(30, 2);
  EXPECT_EQ(ch.records(30), 2u);
  ch.write(30, "e");  // goes on after the records kept
  ch.keep_records(30, 5);  // more than there are: nothing changes
  EXPECT_EQ(ch.records(30), 3u);
  ch.close(30);
  EXPECT_EQ(read_file("c.txt"), "a\nb\ne\n");
  // A file opened as it stands counts its records; cutting it back works
  // the same way.
  ASSERT_TRUE(ch.open(31, "c.txt", OpenStatus::asis));
  EXPECT_EQ(ch.records(31), 3u);
  ch.keep_records(31, 1);
  ch.write(31, "f");
  ch.close(31);
  EXPECT_EQ(read_file("c.txt"), "a\nf\n");
}

}  // namespace
}  // namespace tobrik
