// Connection points to services of the stage saving and the plot pages that
// the chronology builder and the gap infilling call. Each is a function
// pointer; a null pointer skips the call (the series file is not written, the
// page not drawn); tests put recorders in their place. weights_page calls
// crnplt7 and gap_page crnplt5; save_series is null until the stage saving
// (`sis` on lufile with the store's save flags) is connected here.
#pragma once

#include <string>

namespace tobrik {

struct Connections {
  // Writes every series of the store whose save flag is 1, each from its
  // first to its last year, on lufile in the save format of option 18, with
  // the 3-character series tag.
  void (*save_series)(const char* tag) = nullptr;

  // The biweight weights page: median, lower hinge and minimum weight of n
  // years from `first`; title " Raw Biweights" etc., kind code 1 to 4.
  void (*weights_page)(const float* median, const float* lhinge, const float* minimum, int n, int first,
                       const std::string& fname, const std::string& title, int kind_code, const std::string& xlabel,
                       const std::string& ylabel, char pltchr) = nullptr;

  // The in-filled gap page of one series: series and curve over n years from
  // `first`, the identifier without blanks, title and labels, the missing
  // years in ascending order; may set plot_switch to 0 ("n").
  void (*gap_page)(const float* series, const float* curve, int n, int first, const std::string& name,
                   const std::string& title, const std::string& xlabel, const std::string& ylabel, char pltchr,
                   int nmissing, const int* missing_years, int& plot_switch) = nullptr;
};

Connections& connections();

}  // namespace tobrik
