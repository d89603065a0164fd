/*
 * Adapts the pointer-and-count calls of the chronology code to the span-based routines crnplt7 and
 * crnplt5, and keeps the table of pointers through which those calls go.
 */
#include "chronology/connect.h"

#include <span>

#include "plots/crnplt5.h"
#include "plots/crnplt7.h"
#include "series/text.h"

namespace tobrik {

namespace {

void weights_page(const float* median, const float* lhinge, const float* minimum, int n, int first,
                  const std::string& fname, const std::string& title, int kind_code, const std::string& xlabel,
                  const std::string& ylabel, char pltchr) {
  const auto len = static_cast<std::size_t>(n);
  // The file name is trimmed here, and kind_code moves to the end of the list, where crnplt7 takes
  // it.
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

}  // namespace

// Hands out one static object by reference, so a pointer replaced by one caller stays replaced for
// later ones. The initialiser goes by position and must follow the member order of the struct.
Connections& connections() {
  // The pages are connected; the series save waits for the stage saving.
  static Connections c{nullptr, weights_page, gap_page};
  return c;
}

}  // namespace tobrik
