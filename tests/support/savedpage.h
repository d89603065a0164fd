// What is wrong with a saved PostScript page by its document structure
// comments: a conforming header with one bounding box of a page standing
// upright on a landscape letter sheet (wider than tall, inside 792 x 612
// points, no orientation comment for viewers to turn it by), numbered pages
// that each open with `bop`, turn their drawing upright and close with
// `eop`, and a trailer that counts them. Empty: a whole page.
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace tobrik::test {

inline std::vector<std::string> saved_page_faults(const std::string& ps) {
  std::vector<std::string> out;
  std::istringstream in(ps);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  if (lines.empty() || lines[0].rfind("%!PS-Adobe-", 0) != 0) return {"no PostScript header line"};
  if (ps.empty() || ps.back() != '\n' || lines.back() != "%%EOF") out.push_back("no %%EOF line at the end");

  std::size_t i = 1;
  int boxes = 0;
  for (; i < lines.size() && lines[i].rfind("%%EndComments", 0) != 0; ++i) {
    const std::string& h = lines[i];
    if (h.rfind("%%Orientation:", 0) == 0) out.push_back("an orientation comment: " + h);
    if (h.rfind("%%BoundingBox:", 0) != 0) continue;
    ++boxes;
    std::istringstream b(h.substr(14));
    int llx = 0, lly = 0, urx = 0, ury = 0;
    if (!(b >> llx >> lly >> urx >> ury)) {
      out.push_back("a bounding box without four numbers: " + h);
    } else if (llx < 0 || lly < 0 || urx > 792 || ury > 612 || urx - llx <= ury - lly || lly >= ury) {
      out.push_back("not a box wider than tall on a landscape letter sheet: " + h);
    }
  }
  if (i == lines.size()) return {"no %%EndComments"};
  if (boxes != 1) out.push_back(std::to_string(boxes) + " bounding boxes");

  const std::string turn = "@Upright { 0 612 translate -90 rotate } if @SetPlot";
  int pages = 0, bops = 0, eops = 0, counted = -1;
  for (++i; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l == "@SetPlot" && pages == 0) out.push_back("the page transformation stands ahead of the pages");
    if (l == "bop") ++bops;
    if (l == "eop") ++eops;
    if (l.rfind("%%Pages:", 0) == 0) counted = std::atoi(l.c_str() + 8);
    if (l.rfind("%%Page:", 0) != 0) continue;
    ++pages;
    const std::string number = std::to_string(pages);
    if (l != "%%Page: " + number + " " + number) out.push_back("page " + number + " numbered as " + l);
    if (i + 2 >= lines.size() || lines[i + 1] != "bop" || lines[i + 2] != turn)
      out.push_back("page " + number + " does not open with bop and the turn");
  }
  if (pages == 0) out.push_back("no page");
  if (counted != pages) out.push_back("the trailer counts " + std::to_string(counted) + " pages of " + std::to_string(pages));
  if (bops != pages || eops != pages) out.push_back("bop/eop do not pair with the pages");
  return out;
}

}  // namespace tobrik::test
