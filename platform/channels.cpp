/*
 * Keeps a table from channel number to file, where an open channel is in one of two states:
 * reading, with the whole file held in memory as records and a position, or writing, with an open
 * stream and a record count. Calls switch the state as needed: read, rewind and backspace go
 * through to_reading, write through to_writing, and keep_records through both. Loading splits the
 * text at LF first and then each piece at CR. On a number with no open file these calls do nothing
 * or return an empty result.
 */
#include "platform/channels.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tobrik {

namespace {

// The UTF-8 byte-order mark that some editors write at the start of a file.
constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";

// The records of one LF-ended piece of a text: a lone CR ends a record
// too, and a CR that ends the piece ends its last record (CRLF).
void add_records(std::string_view piece, std::vector<std::string>& lines) {
  std::size_t start = 0;
  for (std::size_t cr = piece.find('\r'); cr != std::string_view::npos; cr = piece.find('\r', start)) {
    lines.emplace_back(piece.substr(start, cr - start));
    start = cr + 1;
  }
  // An empty piece leaves start at 0 and still gives one empty record, so blank lines count; "a\r"
  // gives only "a", because start is then 2, the size of the piece.
  if (start < piece.size() || start == 0) lines.emplace_back(piece.substr(start));
}

}  // namespace

std::vector<std::string> split_records(std::string_view text) {
  std::vector<std::string> lines;
  if (text.starts_with(utf8_bom)) text.remove_prefix(utf8_bom.size());
  std::size_t start = 0;
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n', start)) {
    add_records(text.substr(start, lf - start), lines);
    start = lf + 1;
  }
  if (start < text.size()) add_records(text.substr(start), lines);  // a last line without its end
  return lines;
}

bool read_records(const std::string& name, std::vector<std::string>& lines) {
  lines.clear();
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  lines = split_records(text.view());
  return true;
}

Channels::~Channels() { close_all(); }

Channels::Channel* Channels::find(int unit) {
  auto it = ch_.find(unit);
  return it == ch_.end() ? nullptr : &it->second;
}

bool Channels::open(int unit, const std::string& name, OpenStatus status) {
  // Runs before the new file is tried, so a failed open leaves the unit closed.
  close(unit, true);
  Channel c;
  c.name = name;
  switch (status) {
    case OpenStatus::fresh:
      std::remove(name.c_str());
      c.out = std::fopen(name.c_str(), "wb");
      if (!c.out) return false;
      break;
    case OpenStatus::old:
      if (!read_records(name, c.lines)) return false;
      c.loaded = true;
      break;
    case OpenStatus::asis:
      if (!read_records(name, c.lines)) {
        c.out = std::fopen(name.c_str(), "wb");
        if (!c.out) return false;
      } else {
        c.loaded = true;
      }
      break;
  }
  ch_[unit] = std::move(c);
  return true;
}

void Channels::close(int unit, bool keep) {
  Channel* c = find(unit);
  if (!c) return;
  if (c->out) std::fclose(c->out);
  if (!keep) std::remove(c->name.c_str());
  ch_.erase(unit);
}

void Channels::close_all() {
  for (auto& [unit, c] : ch_)
    if (c.out) std::fclose(c.out);
  ch_.clear();
}

bool Channels::is_open(int unit) const { return ch_.count(unit) != 0; }

std::string Channels::name(int unit) const {
  auto it = ch_.find(unit);
  return it == ch_.end() ? std::string() : it->second.name;
}

void Channels::to_reading(Channel& c) {
  if (c.out) {
    std::fclose(c.out);
    c.out = nullptr;
    read_records(c.name, c.lines);
    // Placed after the last record, where the writing stood: a read straight after a write finds
    // the end, and a backspace steps to the record just written.
    c.pos = c.lines.size();
    c.loaded = true;
  }
}

void Channels::to_writing(Channel& c) {
  if (c.out) return;
  // Sequential rule: records from the current position on are replaced.
  std::FILE* f = std::fopen(c.name.c_str(), "wb");
  if (!f) return;
  c.written = 0;
  // Opening with "wb" emptied the file, so the records before pos are written back from memory;
  // with 5 records of which 2 were read, a write leaves 3.
  for (std::size_t i = 0; i < c.pos && i < c.lines.size(); ++i) {
    std::fwrite(c.lines[i].data(), 1, c.lines[i].size(), f);
    std::fputc('\n', f);
    ++c.written;
  }
  c.out = f;
  c.lines.clear();
  c.loaded = false;
  c.pos = 0;
}

void Channels::rewind(int unit) {
  Channel* c = find(unit);
  if (!c) return;
  to_reading(*c);
  c->pos = 0;
}

void Channels::backspace(int unit) {
  Channel* c = find(unit);
  if (!c) return;
  to_reading(*c);
  if (c->pos > 0) --c->pos;
}

std::size_t Channels::records_read(int unit) {
  Channel* c = find(unit);
  // While the channel is writing, loaded is false and the result is 0.
  return c && c->loaded ? c->pos : 0;
}

std::optional<std::string> Channels::read(int unit) {
  Channel* c = find(unit);
  if (!c) return std::nullopt;
  to_reading(*c);
  if (c->pos >= c->lines.size()) return std::nullopt;
  return c->lines[c->pos++];
}

void Channels::write(int unit, std::string_view record) {
  Channel* c = find(unit);
  if (!c) return;
  to_writing(*c);
  if (!c->out) return;
  std::fwrite(record.data(), 1, record.size(), c->out);
  std::fputc('\n', c->out);
  ++c->written;
}

std::size_t Channels::records(int unit) {
  Channel* c = find(unit);
  if (!c) return 0;
  return c->out ? c->written : c->lines.size();
}

void Channels::keep_records(int unit, std::size_t n) {
  Channel* c = find(unit);
  if (!c || records(unit) <= n) return;
  // to_writing returns at once when a stream is open, so the channel must be in the reading state
  // first for pos = n to cut the file; 5 records with n = 2 leave 2.
  to_reading(*c);
  c->pos = n;
  to_writing(*c);
}

Channels& channels() {
  static Channels table;
  return table;
}

bool file_exists(const std::string& name) {
  std::ifstream in(name);
  return static_cast<bool>(in);
}

void delete_file(const std::string& name) { std::remove(name.c_str()); }

}  // namespace tobrik
