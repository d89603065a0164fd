/*
 * Estimates power spectra of up to three chronologies and sends them to a text file and, on
 * request, a plotted page. For each chronology, sfreq copies the column into static storage and
 * calls ftfreq, which centres the copy, gets variance and autocovariances from two ftauto passes,
 * and turns them into a smoothed spectrum. The results gather in one static table, with
 * frequencies in its first column, which feeds both the page and the file. Because that storage is
 * shared between calls, sfreq must not run in two threads at once.
 */
#include "analysis/blackman_tukey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "include/tlimits.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/parallel.h"
#include "plots/plt6.h"
#include "series/filehelp.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr double pif = 3.1415927;     // pi as the method's cosine arguments use it
constexpr int maxfreq = maxlen / 3 + 1;  // 1667 frequencies at most
constexpr int max_crn = 3;               // chronologies on the page and in the file
constexpr float hamming_centre = 0.54f, hamming_side = 0.23f, hamming_edge = 0.46f;
constexpr int rows_per_task = 64;        // frequencies per task of the cosine sum

const char* const spectra_heading = " FREQUENCY   POWER_STD_CRN   POWER_RES_CRN   POWER_TOB_CRN";

}  // namespace

// Mode 1 returns before touching a, so a null pointer is allowed there; mode 2 reads ave as input,
// so the caller must set it first.
void ftauto(const float* x, int n, int lmax, int mode, float& ave, float& var, float* a) {
  if (mode == 1) {
    double sum = 0.0;
    for (int t = 0; t < n; ++t) sum += x[t];
    const double mean = n > 0 ? sum / n : 0.0;
    double ss = 0.0;
    for (int t = 0; t < n; ++t) ss += (x[t] - mean) * (x[t] - mean);
    ave = static_cast<float>(mean);
    var = n > 0 ? static_cast<float>(ss / n) : 0.0f;
    return;
  }
  const double mean = ave;
  for (int k = 1; k <= lmax; ++k) {
    double sum = 0.0;
    for (int t = 0; t < n - k; ++t) sum += (x[t] - mean) * (x[t + k] - mean);
    a[k - 1] = static_cast<float>(sum / n);
  }
}

void ftfreq(float* x, int n, int m, float dt, float& ave, float* c, float* f, float* s, int& ierr) {
  ierr = 0;
  if (!(n > 3 && m > 2 && m < n)) {
    ierr = ftfreq_too_short;
    return;
  }
  float var = 0.0f;
  ftauto(x, n, m, 1, ave, var, nullptr);
  for (int t = 0; t < n; ++t) x[t] -= ave;
  // The data are already centred, so the lag pass gets a mean of zero and ave keeps the real mean
  // for the caller.
  float zero = 0.0f;
  // Passing c + 1 puts lag k at c[k] and leaves c[0] free for the variance.
  ftauto(x, n, m, 2, zero, var, c + 1);
  c[0] = var;
  // Changes the divisor from n to the n - k products actually summed: with n = 9 and k = 3 the
  // factor is 9/6 = 1.5. Since m < n, the divisor is at least 1.
  for (int k = 1; k <= m; ++k)
    c[k] = static_cast<float>(static_cast<double>(c[k]) * n / (n - k));
  for (int i = 0; i <= m; ++i) f[i] = static_cast<float>(i / (2.0 * m * dt));

  // Raw spectrum; every frequency is a sum of its own, so blocks of
  // frequencies go to separate tasks without changing any result.
  std::vector<double> r(static_cast<std::size_t>(m) + 1);
  const double factor = 2.0 * dt / pif;
  // Rounds m + 1 frequencies up to whole blocks: m = 63 gives one task, while m = 64 gives two,
  // the second holding only i = 64.
  const int tasks = (m + rows_per_task) / rows_per_task;
  parallel_for(tasks, 0, [&](int task, int) {
    const int i0 = task * rows_per_task, i1 = std::min(m, i0 + rows_per_task - 1);
    for (int i = i0; i <= i1; ++i) {
      double sum = static_cast<double>(c[0]) / 2.0;
      for (int k = 1; k <= m - 1; ++k) sum += static_cast<double>(c[k]) * std::cos(pif * k * i / m);
      sum += static_cast<double>(c[m]) / 2.0 * std::cos(pif * i);
      r[i] = factor * sum;
    }
  });
  // At both ends the missing neighbour is replaced by the one inside, so its weight doubles from
  // 0.23 to 0.46 and the weights still sum to 1. Smoothing reads unsmoothed neighbours, hence the
  // separate r.
  s[0] = static_cast<float>(hamming_centre * r[0] + hamming_edge * r[1]);
  for (int i = 1; i <= m - 1; ++i)
    s[i] = static_cast<float>(hamming_side * r[i - 1] + hamming_centre * r[i] + hamming_side * r[i + 1]);
  s[m] = static_cast<float>(hamming_edge * r[m - 1] + hamming_centre * r[m]);
}

namespace {
std::string spectra_stem(const std::string& fname) {
  std::string b = base_name(fname);
  std::erase(b, ' ');
  return b;
}
}  // namespace

std::string spectra_file_name(const std::string& fname) { return spectra_stem(fname) + "_spectra.txt"; }
std::string spectra_page_name(const std::string& fname) { return spectra_stem(fname) + "_PowerSpectra.ps"; }
std::string spectra_table_name(const std::string& fname) { return spectra_stem(fname) + "_PowerSpectra.txt"; }

void sfreq(int ld, const float* crn, int n, int ncrn, int c1, int iplt, const std::string& fname, int lu) {
  // Private storage, kept between calls: the copy analysed, the work vectors
  // and the spectra table (frequencies, then one column per chronology).
  static std::array<float, maxlen> copy;
  static std::array<float, maxfreq> cov, freq, power;
  static std::array<float, maxfreq * (max_crn + 1)> table;

  const std::string name = spectra_file_name(fname);
  // A failed open does not end the run: the spectra are still computed and can still be plotted,
  // and only the writes are skipped.
  const bool file = channels().open(lu, name, OpenStatus::fresh);
  if (!file) {
    con().blank_line();
    con().put(" *** spectra file cannot be created: " + name);
  }
  ncrn = std::clamp(ncrn, 0, max_crn);
  // Capping n at maxlen keeps m + 1 within maxfreq, the size of the work arrays.
  n = std::min(n, std::min(ld, maxlen));
  if (file) channels().write(lu, spectra_heading);
  if (n < spectra_min_years) {
    con().blank_line();
    con().put(" *** no power spectra: chronologies shorter than " + std::to_string(spectra_min_years) +
              " years ***");
    if (file) channels().close(lu, true);
    return;
  }

  // With n at least 9, m is at least 3 and below n, so ftfreq's length test passes and ierr needs
  // no check.
  const int m = n / 3;
  auto cell = [&](int row, int col) -> float& { return table[static_cast<std::size_t>(col) * maxfreq + row]; };
  // One flag serves all chronologies: a single power at or below zero, which has no logarithm,
  // clears it for the whole page.
  int logf = 1;
  bool any = false;
  for (int k = 0; k < ncrn; ++k) {
    const float* col = crn + static_cast<std::size_t>(c1 - 1 + k) * ld;
    const bool built = std::any_of(col, col + n, [](float v) { return v != missing; });
    if (!built) {
      for (int i = 0; i <= m; ++i) cell(i, k + 1) = missing;
      continue;
    }
    any = true;
    // ftfreq subtracts the mean in place, so it works on a copy and the caller's matrix stays
    // unchanged.
    std::copy(col, col + n, copy.begin());
    float ave = 0.0f;
    int ierr = 0;
    ftfreq(copy.data(), n, m, 1.0f, ave, cov.data(), freq.data(), power.data(), ierr);
    for (int i = 0; i <= m; ++i) {
      cell(i, k + 1) = power[i];
      if (power[i] <= 0.0f) logf = 0;
    }
  }
  // Filled here rather than from freq, so the frequencies exist even when no chronology was built.
  // For n = 9 they are 0, 1/6, 1/3 and 1/2.
  for (int i = 0; i <= m; ++i) cell(i, 0) = static_cast<float>(i / (2.0 * m));

  if ((iplt == 2 || iplt == 3) && any)
    plt6(maxfreq, ncrn + 1, m + 1, table.data(), logf, "STD", "RES", "TOB", spectra_page_name(fname),
         spectra_table_name(fname));

  if (!file) return;
  for (int i = 0; i <= m; ++i) {
    std::string l = ff(cell(i, 0), 9, 5);
    // Columns beyond ncrn are written as missing, so every line has the same fields as the
    // heading.
    for (int k = 1; k <= max_crn; ++k) l += ff(k <= ncrn ? cell(i, k) : missing, k == 1 ? 14 : 16, 5);
    channels().write(lu, l);
  }
  channels().close(lu, true);
}

}  // namespace tobrik
