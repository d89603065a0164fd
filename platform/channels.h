// Sequential text files on numbered channels (the logunits numbers).
//
// A channel holds one file at a time, by name relative to the current
// directory, and reads and writes whole records (lines). A record read drops
// its line end, which is LF, CRLF or a lone CR (files of older editors), so
// all three read alike; a UTF-8 byte-order mark at the start of a file is no
// part of its first record (split_records). Records are written with LF.
// Writing follows sequential-file rules: a record written after the file was
// read or rewound replaces everything from that position on.
// Opening a channel that still holds a file closes that file and keeps it.
#pragma once

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tobrik {

enum class OpenStatus {
  fresh,    // delete any file of that name, then create it empty
  old,      // the file must exist; positioned at its start
  asis,     // open as it stands (created when missing); positioned at its start
};

class Channels {
 public:
  ~Channels();
  // Opens `name` on `unit`; false (and the channel closed) when the file
  // cannot be opened.
  bool open(int unit, const std::string& name, OpenStatus status);
  void close(int unit, bool keep = true);
  void close_all();  // every open channel, keeping its file
  bool is_open(int unit) const;
  std::string name(int unit) const;  // empty when closed

  void rewind(int unit);
  void backspace(int unit);  // back one record
  // The number of records before the read position: after a read, the line
  // number of the record just read (1 for the first). 0 when closed.
  std::size_t records_read(int unit);
  // The next record, or nothing at the end of the file.
  std::optional<std::string> read(int unit);
  void write(int unit, std::string_view record);

  // The number of records in the file (0 when the channel is closed).
  std::size_t records(int unit);
  // Keeps the first n records of the file and drops the rest; the next
  // record written follows them.
  void keep_records(int unit, std::size_t n);

 private:
  struct Channel {
    std::string name;
    std::FILE* out = nullptr;         // set while writing
    std::vector<std::string> lines;   // the file's records while reading
    std::size_t pos = 0;              // next record to read
    std::size_t written = 0;          // records in the file while writing
    bool loaded = false;
  };
  Channel* find(int unit);
  void to_reading(Channel& c);  // flush and load the records
  void to_writing(Channel& c);  // keep records before pos, append from there
  std::map<int, Channel> ch_;
};

Channels& channels();

// The records of a text, the whole of a file: each ends at LF, CRLF or a
// lone CR, and a last one without a line end counts too. A UTF-8 byte-order
// mark (EF BB BF) at the start of the text marks the encoding and is no part
// of the first record; anywhere else it is text.
std::vector<std::string> split_records(std::string_view text);
// The records of a file as a channel reads them; false when it cannot be
// opened.
bool read_records(const std::string& name, std::vector<std::string>& lines);

// Whether a file of that name exists and can be read.
bool file_exists(const std::string& name);
// Deletes a file; no error when it does not exist.
void delete_file(const std::string& name);

}  // namespace tobrik
