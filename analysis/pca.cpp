#include "analysis/pca.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/eigen.h"
#include "analysis/invert.h"
#include "include/blocks.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/parallel.h"
#include "plots/bsplt.h"
#include "plots/loads1.h"
#include "plots/scores1.h"
#include "series/filehelp.h"
#include "series/text.h"

namespace tobrik {

std::string_view cp_suffix(int cpkind) {
  switch (cpkind) {
    case 1: return "raw";
    case 2: return "trn";
    case 3: return "det";
    default: return "res";
  }
}

std::string pca_file_name(const std::string& base, const char* kind, int cpkind) {
  return base + kind + std::string(cp_suffix(cpkind)) + ".txt";
}

namespace {

// Values on the first line of a file row; continuation lines hold one fewer.
constexpr int file_line_values = 1000;
// Components shown in the report rows.
constexpr int report_values = 10;

// pca's private storage, static and allocated once: the copy of the
// standardized data and the page matrices.
struct PcaStore {
  float xs[static_cast<long>(maxlen) * maxser];
  float page_loads[maxser * 4];
  float page_scores[maxlen * 4];
  float bs[maxser], se[maxser];
  char mark[maxser];
  int isign[maxser];
};
PcaStore ps;

std::string kind_text(int cpkind, int i) {
  static const char* const texts[4][2] = {
      {"raw measurements", "Raw Measurements"},
      {"transformed data", "Transformed data"},
      {"detrended indices", "Detrended indices"},
      {"residual indices", "Residual indices"}};
  return cpkind >= 1 && cpkind <= 4 ? texts[cpkind - 1][i] : "";
}

// Columns of a table of values with 3 decimals: column j is base_j wide
// (w1 for the first, w for the others) plus extra[j]. A value of any row too
// wide for its column widens the whole column to that value and a blank, so
// the columns of every row and of the heading stay one above the other.
using Extra = std::vector<int>;

void widen(Extra& extra, const float* v, int n, int w1, int w) {
  if (static_cast<int>(extra.size()) < n) extra.resize(static_cast<std::size_t>(n), 0);
  for (int j = 0; j < n; ++j) {
    const int base = j == 0 ? w1 : w;
    extra[j] = std::max(extra[j], static_cast<int>(ff_wide(v[j], base, 3).size()) - base);
  }
}

int extra_at(const Extra& extra, int j) { return j < static_cast<int>(extra.size()) ? extra[j] : 0; }

// A report row: label, the first value in w1 columns, the others in w.
std::string value_row(std::string_view label, const float* v, int n, int w1, int w, const Extra& extra = {}) {
  std::string s(label);
  for (int j = 0; j < n; ++j) s += ff_wide(v[j], (j == 0 ? w1 : w) + extra_at(extra, j), 3);
  return s;
}

// A file row of n values: head, the first in w1 columns, up to 1000 values
// on the line; further values on lines of up to 999 in w columns.
void file_row(int unit, const std::string& head, const float* v, int n, int w1, int w, const Extra& extra = {}) {
  Channels& ch = channels();
  std::string s = head;
  int j = 0;
  for (; j < n && j < file_line_values; ++j) s += ff_wide(v[j], (j == 0 ? w1 : w) + extra_at(extra, j), 3);
  ch.write(unit, s);
  while (j < n) {
    s.clear();
    for (int c = 0; c < file_line_values - 1 && j < n; ++c, ++j) s += ff_wide(v[j], w + extra_at(extra, j), 3);
    ch.write(unit, s);
  }
}

// The component numbers over the file rows (" series_id   #  1     2 ...",
// "  year  #   1     2 ..."): each number ends one column before the end of
// its value's field (w = 8 columns plus the column's extra; the first
// number w1), and the heading breaks where the rows break, the numbers of a
// continuation line in w - 1 columns for its first and w for the others.
void number_head(int unit, const std::string& head, int n, int w1, const Extra& extra = {}) {
  constexpr int w = 8;
  Channels& ch = channels();
  std::string s = head;
  int j = 0;
  for (; j < n && j < file_line_values; ++j) s += fi(j + 1, (j == 0 ? w1 : w) + extra_at(extra, j));
  ch.write(unit, s);
  while (j < n) {
    s.clear();
    for (int c = 0; c < file_line_values - 1 && j < n; ++c, ++j)
      s += fi(j + 1, (c == 0 ? w - 1 : w) + extra_at(extra, j));
    ch.write(unit, s);
  }
}

bool open_fresh(int unit, const std::string& name) {
  if (!channels().open(unit, name, OpenStatus::fresh)) {
    con().put(" *** the file cannot be created: " + name);
    return false;
  }
  return true;
}

// The pages of k kept components, four to a page; fill(j, col) fills the
// page matrix column for component j (0-based); draw(pct, compno) draws.
template <class Fill, class Draw>
void draw_pages(int nkeep, const float* pctv, Fill fill, Draw draw) {
  const int pages = (nkeep + 3) / 4;
  for (int p = 0; p < pages; ++p) {
    float pct[4] = {0, 0, 0, 0};
    int compno[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      const int j = 4 * p + k;
      fill(j < nkeep ? j : -1, k);
      if (j < nkeep) {
        pct[k] = pctv[j];
        compno[k] = j + 1;
      }
    }
    draw(pct, compno);
  }
}

// The cutoff menu; returns nkeep.
int cutoff_menu(int ncomp, int nbs, int nkaiser, const float* d, int cpkind) {
  Console& c = con();
  for (;;) {
    bsplt(ncomp, ps.bs, d, cpkind, ps.se);
    c.put("");
    c.put(" Calculation of Significant Eigenvectors by two methods for:");
    if (cpkind >= 1 && cpkind <= 4) c.put("  " + kind_text(cpkind, 1) + " common period principal components.");
    for (;;) {
      c.put("");
      c.put(" You must provide an Eigenvalue cutoff for Varimax rotation");
      c.put(" *** The Broken-Stick Method is the recommended default ***");
      c.put("");
      c.put(" <B>roken-Stick Method - Number of Eigenvalues > B-S " + fi(nbs, 5));
      c.put(" [K]aiser-Guttman Rule - Number of Eigenvalues > 1 = " + fi(nkaiser, 5));
      c.put(" [E]nter your eigenvalue cutoff if you think you are smart");
      c.put(" [R]eplot the Eigenvalue and Broken-Stick traces to decide");
      c.put("");
      c.put_prompt(" Enter your selection :> ");
      const char a = first_char(c.read_line());
      if (a == 'B' || a == 'b' || a == ' ') return nbs;
      if (a == 'K' || a == 'k') return nkaiser;
      if (a == 'R' || a == 'r') break;
      if (a == 'E' || a == 'e') {
        c.put("");
        c.put_prompt(" Roll your own eigenvalue cutoff :> ");
        std::string line;
        do line = c.read_line();
        while (line.find_first_not_of(" ,") == std::string::npos);
        const std::size_t b = line.find_first_not_of(' ');
        const std::size_t e = line.find_first_of(" ,", b);
        int v;
        // A count outside 0..ncomp names columns past the analysis.
        if (read_i32(line.substr(b, e == std::string::npos ? std::string::npos : e - b), v) && v >= 0 &&
            v <= ncomp)
          return v;
      }
    }
  }
}

// x(:, j) = sum_i coef(i, j) src(:, i) for j = 0..ncol-1 over N years, the
// sum over i ascending for every (t, j), columns shared among threads.
void project(float* x, int ldx, const float* src, const float* coef, int ld, int m, int ncol, int nyears,
             int workers) {
  parallel_for(ncol, workers, [&](int j, int) {
    float* out = x + static_cast<long>(j) * ldx;
    std::fill(out, out + nyears, 0.0f);
    const float* cj = coef + static_cast<long>(j) * ld;
    for (int i = 0; i < m; ++i) {
      const float c = cj[i];
      const float* s = src + static_cast<long>(i) * ldx;
      for (int t = 0; t < nyears; ++t) out[t] += c * s[t];
    }
  });
}

}  // namespace

PcaStatus pca(float* x, float* b, float* w, float* cc, float* d, float* e, std::string_view fname,
              std::span<const std::string> ident, int& m, std::array<int, 2> years, float* r,
              int& pcmode, int cpkind, int ld, int ldx, int maxev, int lu, int workers,
              const PcaLimits& lim) {
  workers = worker_count(workers);
  Channels& ch = channels();
  const int nyears = years[1] - years[0] + 1;
  auto X = [ldx](float* p, int t, int i) -> float& { return p[t + static_cast<long>(i) * ldx]; };
  auto R = [r, ld](int i, int j) -> float& { return r[i + static_cast<long>(j) * ld]; };

  // 1-2. The copy of the data and the file base.
  for (int i = 0; i < m; ++i) std::copy_n(x + static_cast<long>(i) * ldx, nyears, ps.xs + static_cast<long>(i) * ldx);
  const std::string base = base_name(fname);

  // 3. Eigen solution and signs.
  int ncomp = std::min(m, maxev);
  if (htdql(m, ld, d, e, r, lim.eigen_iter, workers) != 0) {
    ch.write(lu, "");
    ch.write(lu, "         *** eigen solution failed, no principal components analysis performed ***");
    return PcaStatus::eigen_failed;
  }
  gmas(r, m, ncomp, ld, ps.isign);

  // 4. Fewer years than components: the first k eigenvalues rescaled.
  const int k = std::min(nyears, ncomp);
  if (k < ncomp) {
    float mean = 0.0f;
    for (int i = 0; i < k; ++i) mean += d[i];
    mean /= static_cast<float>(k);
    for (int i = 0; i < k; ++i) d[i] = d[i] / mean * static_cast<float>(k) / static_cast<float>(ncomp);
    ncomp = k;
  }

  // 5-7. Proportions, counts, broken stick and its marks.
  float sum = 0.0f;
  for (int j = 0; j < ncomp; ++j) sum += d[j];
  std::vector<float> p(static_cast<std::size_t>(ncomp)), cum(static_cast<std::size_t>(ncomp));
  int nkaiser = 0;
  for (int j = 0; j < ncomp; ++j) {
    p[j] = sum != 0.0f ? d[j] / sum : 0.0f;
    cum[j] = (j > 0 ? cum[j - 1] : 0.0f) + p[j];
    if (d[j] > 1.0f) ++nkaiser;
  }
  {
    float s = 0.0f;
    for (int j = ncomp - 1; j >= 0; --j) {
      s += 1.0f / static_cast<float>(j + 1);
      ps.bs[j] = s;
    }
  }
  const float se_factor = std::sqrt(2.0f / static_cast<float>(nyears));
  for (int j = 0; j < ncomp; ++j) {
    ps.se[j] = d[j] * se_factor;
    ps.mark[j] = ' ';
  }
  int nbs = 0;
  for (int j = 0; j < ncomp && d[j] - ps.se[j] > ps.bs[j]; ++j) {
    ps.mark[j] = '*';
    ++nbs;
  }
  if (nbs == 0) nbs = 1;

  // 8. The cutoff.
  const bool plots = pcmode == 2 || pcmode == 3;
  const int nkeep = plots ? cutoff_menu(ncomp, nbs, nkaiser, d, cpkind) : nbs;

  // 9. Report block.
  const int nr = std::min(report_values, ncomp);
  ch.write(lu, "");
  ch.write(lu, " |----------- all series common period principal components analysis -----------|");
  ch.write(lu, " |--------- refer to saved output files for complete tabulated results ---------|");
  ch.write(lu, "");
  ch.write(lu, "             ev #1  ev #2  ev #3  ev #4  ev #5  ev #6  ev #7  ev #8  ev #9  ev#10");
  // An eigenvalue of 100 or more (and its standard error) widens its column
  // in every row of the block.
  Extra rep_extra;
  for (const float* v : {ps.se, p.data(), cum.data()}) widen(rep_extra, v, nr, 6, 7);
  widen(rep_extra, d, nr, 6, 7);
  ch.write(lu, value_row(" eigenvalue:", d, nr, 6, 7, rep_extra));
  ch.write(lu, value_row(" eval sderr:", ps.se, nr, 6, 7, rep_extra));
  ch.write(lu, value_row(" % variance:", p.data(), nr, 6, 7, rep_extra));
  ch.write(lu, value_row(" cumulative:", cum.data(), nr, 6, 7, rep_extra));
  {
    std::string s = " brokn stck:";
    for (int j = 0; j < nr; ++j) s += ff_wide(ps.bs[j], 6 + extra_at(rep_extra, j), 3) + ps.mark[j];
    ch.write(lu, s);
  }
  ch.write(lu, " broken stick order selected for eigenvalue + 1se above broken stick value: " + fi(nkeep, 3));
  ch.write(lu, "");
  ch.write(lu, "             |---------------------- eigenvector loadings ----------------------|");
  ch.write(lu, " series id   eg_#1  eg_#2  eg_#3  eg_#4  eg_#5  eg_#6  eg_#7  eg_#8  eg_#9  eg#10");
  std::vector<float> rowv(static_cast<std::size_t>(std::max(ncomp, 1)));
  for (int i = 0; i < m; ++i) {
    std::string s = "  " + fixlen(ident[i], 8) + " ";
    for (int j = 0; j < nr; ++j) s += ff_wide(R(i, j), 7 + extra_at(rep_extra, j), 3);
    ch.write(lu, s);
  }

  // 10. Loadings file; an eigenvalue of 1000 or more widens its column.
  const int unit = logunits.lufile;
  if (open_fresh(unit, pca_file_name(base, "_pcloads_", cpkind))) {
    Extra file_extra;
    for (const float* v : {ps.se, p.data(), cum.data(), ps.bs}) widen(file_extra, v, ncomp, 7, 8);
    widen(file_extra, d, ncomp, 7, 8);
    file_row(unit, " eigenvalue", d, ncomp, 7, 8, file_extra);
    file_row(unit, " eval sderr", ps.se, ncomp, 7, 8, file_extra);
    file_row(unit, " % variance", p.data(), ncomp, 7, 8, file_extra);
    file_row(unit, " cumulative", cum.data(), ncomp, 7, 8, file_extra);
    file_row(unit, " brokn stck", ps.bs, ncomp, 7, 8, file_extra);
    number_head(unit, " series_id   #", ncomp, 3, file_extra);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < ncomp; ++j) rowv[j] = R(i, j);
      file_row(unit, "  " + fixlen(ident[i], 8), rowv.data(), ncomp, 8, 8, file_extra);
    }
    ch.close(unit);
  }

  // 11. Loadings pages; page percentages 100 d(j) / ncomp.
  std::vector<float> pct(static_cast<std::size_t>(std::max(ncomp, 1)));
  for (int j = 0; j < ncomp; ++j) pct[j] = 100.0f * d[j] / static_cast<float>(ncomp);
  if (pcmode == 2 || pcmode == 3) {
    std::string title = fixlen(" " + kind_text(cpkind, 0) + " common period principal components", 65);
    draw_pages(
        nkeep, pct.data(),
        [&](int j, int col) {
          for (int i = 0; i < m; ++i) ps.page_loads[i + col * maxser] = j >= 0 ? R(i, j) : 0.0f;
        },
        [&](const float* pc, const int* no) {
          loads1(ps.page_loads, m, 4, fname, title, pcmode, maxser, cpkind, pc, 1, no, nkeep);
        });
  }

  // 12-13. Scores and their file.
  project(x, ldx, ps.xs, r, ld, m, ncomp, nyears, workers);
  if (open_fresh(unit, pca_file_name(base, "_pcscores_", cpkind))) {
    number_head(unit, "  year  #", ncomp, 4);
    for (int t = 0; t < nyears; ++t) {
      for (int j = 0; j < ncomp; ++j) rowv[j] = X(x, t, j);
      file_row(unit, fi(years[0] + t, 6), rowv.data(), ncomp, 8, 8);
    }
    ch.close(unit);
  }

  // 14. Standardized scores; a component without positive variance has none.
  for (int j = 0; j < ncomp; ++j) {
    const float sd = d[j] > 0.0f ? std::sqrt(d[j]) : 0.0f;
    for (int t = 0; t < nyears; ++t) X(x, t, j) = sd > 0.0f ? X(x, t, j) / sd : 0.0f;
  }

  // 15. Scores pages.
  if (pcmode == 2 || pcmode == 3) {
    const std::string title = fixlen(kind_text(cpkind, 0) + " common period pc scores", 65);
    draw_pages(
        nkeep, pct.data(),
        [&](int j, int col) {
          for (int t = 0; t < nyears; ++t) ps.page_scores[t + col * maxlen] = j >= 0 ? X(x, t, j) : 0.0f;
        },
        [&](const float* pc, const int* no) {
          scores1(ps.page_scores, years, 4, fname, title, pcmode, maxlen, 4, pc, cpkind, 1, no, nkeep);
        });
  }

  // 16. Nothing kept: no rotation.
  if (nkeep < 1) {
    ch.write(lu, "");
    ch.write(lu, "               zero eigenvalues selected, no varimax rotation performed");
    return PcaStatus::done;
  }

  // ---------------------------------------------------------- varimax section
  auto B = [b, ld](int i, int j) -> float& { return b[i + static_cast<long>(j) * ld]; };
  auto CC = [cc, ld](int i, int j) -> float& { return cc[i + static_cast<long>(j) * ld]; };
  auto W = [w, ld](int i, int j) -> float& { return w[i + static_cast<long>(j) * ld]; };

  // 1. Heading.
  ch.write(lu, "");
  ch.write(lu, " |--------- all series common period varimax factor rotation - ev>1.0) ---------|");
  ch.write(lu, " |--------- refer to saved output files for complete tabulated results ---------|");

  // 2-3. Loadings (0 for a component without positive variance), rotation, signs.
  for (int j = 0; j < nkeep; ++j) {
    const float s = d[j] > 0.0f ? std::sqrt(d[j]) : 0.0f;
    for (int i = 0; i < m; ++i) R(i, j) = R(i, j) * s;
  }
  if (varimax(r, m, nkeep, b, w, d, e, ld, lim.varimax_eval) != 0) {
    const std::string msg = " >> sbr varimax: error" + fi(varimax_not_converged, 6);
    con().put("");
    con().put(msg);
    ch.write(lu, "");
    ch.write(lu, msg);
    return PcaStatus::done;
  }
  gmas(b, m, nkeep, ld, ps.isign);

  // 4. Report rows.
  for (int j = 0; j < nkeep; ++j) e[j] = (j > 0 ? e[j - 1] : 0.0f) + d[j];
  ch.write(lu, "");
  ch.write(lu, "             vf #1  vf #2  vf #3  vf #4  vf #5  vf #6  vf #7  vf #8  vf #9  vf#10");
  for (int j0 = 0; j0 < nkeep; j0 += 10) ch.write(lu, value_row(" % variance:", d + j0, std::min(10, nkeep - j0), 6, 7));
  for (int j0 = 0; j0 < nkeep; j0 += 10) ch.write(lu, value_row(" cumulative:", e + j0, std::min(10, nkeep - j0), 6, 7));
  ch.write(lu, "");
  ch.write(lu, "             |--------------------- varimax factor loadings --------------------|");
  for (int i = 0; i < m; ++i) {
    if (i == 0 || (i + 1) % 20 == 0)
      ch.write(lu, " series id   vl_#1  vl_#2  vl_#3  vl_#4  vl_#5  vl_#6  vl_#7  vl_#8  vl_#9  vl#10");
    std::string s = "  " + fixlen(ident[i], 8) + " ";
    for (int j = 0; j < nkeep; ++j) s += ff(B(i, j), 7, 3);
    ch.write(lu, s);
  }

  // 5. Factor loadings file.
  if (open_fresh(unit, pca_file_name(base, "_vfloads_", cpkind))) {
    file_row(unit, " % variance", d, nkeep, 7, 8);
    file_row(unit, " cumulative", e, nkeep, 7, 8);
    number_head(unit, " series_id   #", nkeep, 3);
    for (int i = 0; i < m; ++i) {
      for (int j = 0; j < nkeep; ++j) rowv[j] = B(i, j);
      file_row(unit, "  " + fixlen(ident[i], 8), rowv.data(), nkeep, 8, 8);
    }
    ch.close(unit);
  }

  // 6. Factor loadings pages.
  std::vector<float> vpct(static_cast<std::size_t>(nkeep));
  for (int j = 0; j < nkeep; ++j) vpct[j] = 100.0f * d[j];
  if (pcmode == 2 || pcmode == 3) {
    const std::string title = fixlen(" " + kind_text(cpkind, 0) + " common period varimax factors", 65);
    draw_pages(
        nkeep, vpct.data(),
        [&](int j, int col) {
          for (int i = 0; i < m; ++i) ps.page_loads[i + col * maxser] = j >= 0 ? B(i, j) : 0.0f;
        },
        [&](const float* pc, const int* no) {
          loads1(ps.page_loads, m, 4, fname, title, pcmode, maxser, cpkind, pc, 2, no, nkeep);
        });
  }

  // 7-8. Cross-products of the rotated loadings, inverted.
  for (int j = 0; j < nkeep; ++j)
    for (int kk = 0; kk < nkeep; ++kk) {
      float s = 0.0f;
      for (int i = 0; i < m; ++i) s += B(i, kk) * B(i, j);
      CC(j, kk) = s;
    }
  int ierr = 0;
  float det = 0.0f;
  crout(cc, nkeep, det, ld, ierr);
  if (ierr != 0) return PcaStatus::done;

  // 9-10. Weights B (B'B)^-1 and the factor scores.
  for (int kk = 0; kk < nkeep; ++kk)
    for (int i = 0; i < m; ++i) {
      float s = 0.0f;
      for (int j = 0; j < nkeep; ++j) s += B(i, j) * CC(j, kk);
      W(i, kk) = s;
    }
  project(x, ldx, ps.xs, w, ld, m, nkeep, nyears, workers);

  // 11. Factor scores file.
  if (open_fresh(unit, pca_file_name(base, "_vfscores_", cpkind))) {
    number_head(unit, "  year  #", nkeep, 4);
    for (int t = 0; t < nyears; ++t) {
      for (int j = 0; j < nkeep; ++j) rowv[j] = X(x, t, j);
      file_row(unit, fi(years[0] + t, 6), rowv.data(), nkeep, 8, 8);
    }
    ch.close(unit);
  }

  // 12. Factor scores pages (not standardized).
  if (pcmode == 2 || pcmode == 3) {
    const std::string title = fixlen(kind_text(cpkind, 0) + " common period varimax scores", 65);
    draw_pages(
        nkeep, vpct.data(),
        [&](int j, int col) {
          for (int t = 0; t < nyears; ++t) ps.page_scores[t + col * maxlen] = j >= 0 ? X(x, t, j) : 0.0f;
        },
        [&](const float* pc, const int* no) {
          scores1(ps.page_scores, years, 4, fname, title, pcmode, maxlen, 4, pc, cpkind, 2, no, nkeep);
        });
  }
  return PcaStatus::done;
}

}  // namespace tobrik
