// Tucson decade records: ring widths (read "mr", write "mw"), indices with
// sample depths (read "ir", write "iw"), the CRU output of a header record and
// index decade lines (write "cr"), and the self-describing layout (a record
// with "#" in column 80 ahead of a series' first value), which is only read.
//
// Decade lines come in three variants so that the year field can hold a sign:
// A for years from -999 up, B for -1001 to -9999, C for -1000 and below -9999.
//
//   ring-width line      A        B        C
//     name               1-8      1-7      1-6
//     year               9-12     8-12     7-12
//     values (10 x I6)   13-72    13-72    13-72
//     tag (full lines)   75-77
//   index line
//     name               1-6      1-5      1-4
//     year               7-10     6-10     5-10
//     pairs (10 x I4,I3) 11-80
//     tag                83-85
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tobrik {

// The column layout of a decade line.
struct DecadeLayout {
  int name_w;    // name in columns 1..name_w
  int year_col;  // first column of the year field
  int year_w;    // its width
};

enum class DecadeKind { ring, index };

// The layout a writer uses for a line whose year is `year`.
DecadeLayout decade_layout(DecadeKind kind, int year);

// Position of a year within its decade, 1..10 (1234 -> 5, -13 -> 8, -10 -> 1).
int decade_position(int year);

// Reads or writes one series of the Tucson layouts.
//
// Read modes "mr", "ir": `name` (8) out, `first` out, `n` out (-999 at the
// end of the data), `values` out (at most `maxlen` stored; the full count is
// returned), `depth` out in mode "ir" unless `name` begins with "******" on
// entry (or depth is null), `pos` in/out (advanced by one per series, -999 at
// the end), `echo` a channel for the title lines (0: none), `title` out (its
// first 80 columns), `hdrline` out (the first three text lines of the file).
// Every decade line is read with the lines around it in view, to one rule:
// a value is stored only at the year its own line's year field gives it, in
// the series whose name that line carries, and only where the line fits
// that series' sequence of decades. A line that does not fit (shifted, a
// piece of a broken line, pasted from another series, name and year
// mistyped, a repeated decade, a line that cannot be read) is left out and
// the series goes on; a missing decade, a blank field, a field cut by the
// record's end and an end marker among the values are missing values
// (-9.99, depth 0); no single stray line splits, merges or starts a series
// (lines that form no series are named, not read). A line of another name
// in the expected decade that begins a run of lines after which the
// series' name goes on, or that holds the end marker, is read as the
// series'; lines of the series' name that go back and run on with values
// of their own start another series of that name. A first line takes the
// next line's name when that one continues its decades and its name goes
// on, and its values end where the next decade begins whatever year is
// written (index values stand at their positions); a series of one line
// keeps its written year. A control character in a line's name or year
// columns belongs to no name: the line is read where its name and decade
// are the series' expected ones, else left out. A line whose sign column
// may also be the last character of a name is read in the layout under
// which it continues the series. A series that the file ends without its
// end marker is kept (a field that the end of the file cuts is no value); a
// series that lost its marker is read in the units of the file's other
// markers where they agree, else of the last marker before it (hundredths
// before any), which the note names. The findings on consecutive lines
// form one note: one "***" line on the console and, when `notes` is given,
// the same text (from "***") in it; the caller puts them in its report.
//
// Write modes "mw", "iw", "cr": `name`, `first`, `n`, `values` in; `depth`
// per-value sample depth when non-null and depth[0] > 0 (else 1); `tag` the
// 3-character series tag. n below 1 writes nothing. The title is cleared.
//
// More than 25 text lines within one series' read (lines inside a series
// that cannot be read count with them) stop the program with
// "sbr trrw:  over 25 text lines".
void trrw(std::string& name, int& first, int& n, float* values, int* depth, int& pos, int unit,
          int echo, std::string_view mode, std::string& title, std::string_view tag, int maxlen,
          std::array<std::string, 3>& hdrline, std::vector<std::string>* notes = nullptr);

// Reads one self-describing series from channel `unit`, starting at its "#"
// record. `record` (80) receives the last name record; n the number of values
// read (-999 at the end of the data); at most maxlen values are stored. After
// an unreadable value record or an end of file among the values, the count
// is that of the values actually read. `record_line`, when given, receives
// the line number of the name record.
void datar(std::string& record, int& n, float* values, int& first, int unit, int maxlen,
           std::size_t* record_line = nullptr);

}  // namespace tobrik
