#include "chronology/connect.h"

#include <span>

#include "blocks.h"

#include "plots/crnplt5.h"
#include "plots/crnplt7.h"
#include "series/save.h"
#include "series/text.h"

namespace tobrik {

namespace {

void weights_page(const float* median, const float* lhinge, const float* minimum, int n, int first,
                  const std::string& fname, const std::string& title, int kind_code, const std::string& xlabel,
                  const std::string& ylabel, char pltchr) {
  const auto len = static_cast<std::size_t>(n);
  crnplt7(std::span<const float>(median, len), std::span<const float>(lhinge, len),
          std::span<const float>(minimum, len), n, first, trimmed(fname), title, xlabel, ylabel, pltchr, kind_code);
}

void gap_page(const float* series, const float* curve, int n, int first, const std::string& name,
              const std::string& title, const std::string& xlabel, const std::string& ylabel, char pltchr,
              int nmissing, const int* missing_years, int& plot_switch) {
  const auto len = static_cast<std::size_t>(n);
  crnplt5(std::span<const float>(series, len), std::span<const float>(curve, len), n, first, name, title, xlabel,
          ylabel, pltchr, nmissing, std::span<const int>(missing_years, static_cast<std::size_t>(nmissing)),
          plot_switch);
}

void save_series(const char* tag) {
  static float work[maxlen];
  static int iwork[maxlen];
  static int sel[maxser];
  sis(tsi1.xs, work, tsi1.nc, tsi1.itabs, tsi1.idents.data(), iwork, sel, std::string(85, ' '), maxlen, maxser,
      tag);
}

}  // namespace

Connections& connections() {
  static Connections c{save_series, weights_page, gap_page};
  return c;
}

}  // namespace tobrik
