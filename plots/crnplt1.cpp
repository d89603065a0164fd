#include "plots/crnplt1.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "include/blocks.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "plots/plplib.h"
#include "plots/style.h"
#include "plots/ticks.h"
#include "series/text.h"

namespace tobrik {

namespace {

constexpr std::string_view box_common[] = {
    "|************* plot options menu **************|",
    "| replot             [0]  minor ticks y   [11] |",
    "| background color   [1]  major ticks z   [12] |",
    "| frame color        [2]  minor ticks z   [13] |",
    "| text color         [3]  max. x          [14] |",
    "| line color         [4]  min. x          [15] |",
    "| curve  color       [5]  max. y          [16] |",
    "| line style         [6]  min. y          [17] |",
    "| curve width        [7]  max. z          [18] |",
    "| major ticks x      [8]  min. z          [19] |",
    "| minor ticks x      [9]  symbol type     [20] |",
    "| major ticks y     [10]  symbol color    [21] |",
    "|                                              |",
    "|              reset options  [99]             |",
    "|----------------------------------------------|",
    "|    [s]ave   <[c]ontinue>  [n]o more plots    |",
    "|______________________________________________|",
};

// The chronology page's box: the common one with the sample-depth lines
// after the symbol-colour line.
constexpr int depth_lines_at = 12;
constexpr std::string_view depth_lines[] = {
    "| sample depth plot       max z2          [22] |",
    "|                         min z2          [23] |",
};

std::array<std::string_view, std::size(box_common) + 2> make_depth_box() {
  std::array<std::string_view, std::size(box_common) + 2> b{};
  auto out = std::copy(box_common, box_common + depth_lines_at, b.begin());
  out = std::copy(std::begin(depth_lines), std::end(depth_lines), out);
  std::copy(box_common + depth_lines_at, std::end(box_common), out);
  return b;
}
const auto box_depth = make_depth_box();

constexpr std::array<double, 4> vp_upper = {0.1, 0.9, 0.15, 0.9};
constexpr std::array<double, 4> vp_lower = {0.1, 0.9, 0.17, 0.9};
constexpr std::array<double, 4> vp_depth12 = {0.1, 0.9, 0.1, 0.85};
constexpr std::array<double, 4> vp_depth3 = {0.1, 0.9, 0.2, 0.9};

constexpr float no_first_fit = -999.0f;  // first value of y6: no linearized fit

// Truncation toward zero, held inside the int range (and 0 for NaN).
long trunc_whole(float v) {
  if (!(v == v)) return 0;
  return static_cast<long>(std::clamp(v, -2.0e9f, 2.0e9f));
}

// The page's private storage, kept between calls (1-based descriptions map
// to 0-based arrays: y1[i - 1] is y1(i)).
struct Page1 final : PlotPage {
  // Arguments of the call.
  std::span<const float> a[6];
  std::span<const int> a7;
  std::span<const float> coef;
  int* method = nullptr;
  int n = 0, iyr = 0, psub = 0, pkind = 0;
  std::string_view name, title1, title2, xlab, ylab, zxlab, zlab;

  // rdata
  std::array<float, maxlen> x{}, y1{}, y2{}, y3{}, y4{}, y5{}, y6{}, ref{}, depth{};
  std::array<float, 7> p{};
  float ref_upper = 0, ref_lower = 0;
  // thenames and the rest
  std::string ptitle1, ptitle2, xlabel, ylabel, zxlabel, zlabel, curve_name;
  float z2min = 0, z2max = 0, z2tick = 0;
  int nz2sub = 0;
  float rate = 0;  // kind 1: the signed rate c of a Hugershoff or general exponential fit
  int lower_count = 0;
  bool flat_lower = false;

  int subpage_rows() const override { return pkind == 3 ? 3 : 2; }
  bool drawable() const override { return pkind >= 1 && pkind <= 9; }
  void setup(PlotStyle& s) override;
  void panels(PlotStyle& s) override;
  bool extra_option(PlotStyle& s, int option) override;

  void copy();
  void texts();
  void depth_axis();
  void reference(float level) { std::fill(ref.begin(), ref.begin() + n, level); }
  void upper_kind1(PlotStyle& s);
  void lower_kind1(PlotStyle& s);
  std::string description() const;
  float signed_rate() const;
  std::array<std::string, 2> equation(int m) const;
};

float max_of(const std::array<float, maxlen>& v, int n) {
  float m = -9999.0f;
  for (int i = 0; i < n; ++i) m = std::max(m, v[i]);
  return m;
}

float min_of(const std::array<float, maxlen>& v, int n) {
  float m = 9999.0f;
  for (int i = 0; i < n; ++i) m = std::min(m, v[i]);
  return m;
}

int count_nonzero(const std::array<float, maxlen>& v, int n) {
  return static_cast<int>(std::count_if(v.begin(), v.begin() + n, [](float f) { return f != 0.0f; }));
}

float mean_of(const std::array<float, maxlen>& v, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) sum += v[i];
  return sum / static_cast<float>(n);
}

void copy_in(std::span<const float> from, std::array<float, maxlen>& to, int n) {
  for (int i = 0; i < n; ++i) to[i] = i < static_cast<int>(from.size()) ? from[i] : 0.0f;
}

// A spline that was not fitted is drawn as the series it smooths.
void spline_or_input(std::array<float, maxlen>& spl, const std::array<float, maxlen>& input, int n) {
  if (n > 0 && spline_failed(spl[0])) std::copy(input.begin(), input.begin() + n, spl.begin());
}

void Page1::copy() {
  std::array<float, maxlen>* ys[6] = {&y1, &y2, &y3, &y4, &y5, &y6};
  for (int k = 0; k < 6; ++k) copy_in(a[k], *ys[k], n);
  for (int i = 0; i < n; ++i) {
    depth[i] = i < static_cast<int>(a7.size()) ? static_cast<float>(a7[i]) : 0.0f;
    x[i] = static_cast<float>(iyr + i);
  }
  if (pkind == 5) {
    // Window years, and the ends of error bars of two standard errors.
    for (int i = 0; i < n; ++i) {
      x[i] = y2[i];
      const float se = y5[i];
      y5[i] = y1[i] - 2.0f * se;
      y2[i] = y1[i] + 2.0f * se;
    }
  }
  switch (pkind) {
    case 1: case 2: case 3: case 4: case 6:
      spline_or_input(y2, y1, n);
      spline_or_input(y5, y4, n);
      break;
    case 9:
      spline_or_input(y4, y1, n);
      spline_or_input(y5, y2, n);
      spline_or_input(y6, y3, n);
      break;
    default:
      break;
  }
  for (int k = 0; k < 7; ++k) p[k] = k < static_cast<int>(coef.size()) ? coef[k] : 0.0f;
}

// Panel titles: the name without trailing blanks directly followed by the
// panel's text, in a 100-character field after 9 blanks; x labels from
// position 11 of a 60-character field; y and z labels their first 60
// characters. All are left-justified before drawing.
void Page1::texts() {
  const std::string nm = trimmed(name);
  ptitle1 = fixlen(std::string(9, ' ') + nm + std::string(title1), 100);
  ptitle2 = fixlen(std::string(9, ' ') + nm + std::string(title2), 100);
  xlabel = fixlen(std::string(10, ' ') + trimmed(xlab), 60);
  zxlabel = fixlen(std::string(10, ' ') + trimmed(zxlab), 60);
  ylabel = fixlen(ylab, 60);
  zlabel = fixlen(zlab, 60);
  for (std::string* t : {&ptitle1, &ptitle2, &xlabel, &zxlabel, &ylabel, &zlabel}) lalign(*t);
}

// A fitted parameter as the curve page shows it: the seven significant
// digits a single-precision value carries. Least-squares Hugershoff fits can
// pair a tiny a with a large exponent b and offset p, where fewer digits no
// longer give back the drawn curve.
std::string parameter(float v) {
  if (!std::isfinite(v)) return "*";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
  return buf;
}

// Kind 1, codes 7 and 8: the parameters carry the size of the rate c of
// a (t+p)**b exp(c (t+p)) + k only. Its sign is the one whose curve meets
// the drawn fitted curve (y2) at the last point.
float Page1::signed_rate() const {
  const double a = p[0], b = *method == 8 ? 1.0 : p[1], c = p[2], k = p[4], u = n + static_cast<double>(p[5]);
  if (c == 0.0 || !(u > 0.0)) return p[2];
  const auto miss = [&](double cc) {
    const double f = a * std::exp(cc * u + b * std::log(u)) + k;
    return std::isfinite(f) ? std::fabs(f - y2[n - 1]) : HUGE_VAL;
  };
  return miss(-c) <= miss(c) ? -p[2] : p[2];
}

// Kind 1, codes 1 to 8: the fitted curve's equation over t = 1, 2, ... (the
// series' years from its first value), and its parameters by name.
std::array<std::string, 2> Page1::equation(int m) const {
  const auto named = [](std::initializer_list<std::pair<const char*, float>> v) {
    std::string line;
    for (const auto& [name, value] : v) {
      if (!line.empty()) line += "   ";
      line += std::string(name) + "=" + parameter(value);
    }
    return line;
  };
  const float a = p[0], b = p[1], c = p[2], k = p[4], off = p[5];
  switch (m) {
    case 1: case 2: case 3:
      return {"f(t)=a*exp(-b*t)+k", named({{"a", a}, {"b", b}, {"k", k}})};
    case 4: case 5:
      return {"f(t)=c*t+k", named({{"c", c}, {"k", k}})};
    case 6:
      return {"f(t)=k", named({{"k", k}})};
    case 7:
      return {"f(t)=a*(t+p)**b*exp(c*(t+p))+k", named({{"a", a}, {"b", b}, {"c", rate}, {"k", k}, {"p", off}})};
    default:
      return {"f(t)=a*(t+p)*exp(c*(t+p))+k", named({{"a", a}, {"c", rate}, {"k", k}, {"p", off}})};
  }
}

// Kind 3: the sample-depth axis, its top rounded up to a tidy value.
void Page1::depth_axis() {
  z2min = 9999.0f;
  z2max = -9999.9f;
  for (int i = 0; i < n; ++i) {
    z2min = std::min(z2min, depth[i]);
    z2max = std::max(z2max, depth[i]);
  }
  if (z2max >= 100.0f && z2max < 1000.0f) {
    const float r = std::fmod(z2max, 100.0f);
    z2max = r <= 50.0f ? z2max - r + 50.0f : z2max - r + 100.0f;
  } else if (z2max < 100.0f) {
    const float r = std::fmod(z2max, 10.0f);
    z2max = r <= 5.0f ? z2max - r + 5.0f : z2max - r + 10.0f;
  }
  // The axis starts below the smallest depth, so that the years at that
  // depth stand clear of the frame: at 0, or below a depth of 0 by a
  // twentieth of the range.
  if (z2min >= 1.0f) z2min = 0.0f;
  else z2min -= (z2max - z2min) / 20.0f;
  const long d = trunc_whole(z2max - z2min);
  if (d <= 10) { z2tick = 5; nz2sub = 1; }
  else if (d <= 50) { z2tick = 10; nz2sub = 4; }
  else if (d <= 100) { z2tick = 25; nz2sub = 1; }
  else if (d <= 500) { z2tick = 100; nz2sub = 5; }
  else if (d <= 2000) { z2tick = 500; nz2sub = 4; }
  else { z2tick = 1000; nz2sub = 2; }
}

void Page1::setup(PlotStyle& s) {
  copy();
  texts();
  flat_lower = false;
  lower_count = 0;
  ref_upper = ref_lower = 0.0f;
  const int k = drawable() ? pkind : 1;  // an unknown kind gets kind 1's set-up
  switch (k) {
    case 1: {
      // A negative exponential without a rate is a straight line, and the
      // caller learns so. (Set here, not in a drawing pass: a pass on a real
      // device runs in a process of its own.)
      if (*method >= 1 && *method <= 3 && p[1] == 0.0f) *method = 4;
      rate = (*method == 7 || *method == 8) ? signed_rate() : p[2];
      s.ymin = 0.0f;
      s.ymax = max_of(y1, n);
      s.zmin = 0.0f;
      s.zmax = std::max(max_of(y4, n), max_of(y5, n));
      if (s.zmax == 1.0f) s.zmax = s.ymax;
      ref_upper = ref_lower = 1.0f;
      break;
    }
    case 2: case 3: case 4:
      s.ymin = 0.0f;
      s.ymax = max_of(y1, n);
      s.zmin = 0.0f;
      s.zmax = max_of(y4, n);
      if (k != 3) lower_count = count_nonzero(y4, n);
      if (k == 3) {
        depth_axis();
        ref_upper = psub == 1 ? mean_of(y1, n) : 1.0f;
        ref_lower = 1.0f;
      }
      break;
    case 5:
      s.ymin = 0.0f;
      s.ymax = 0.9f;
      s.zmin = 0.0f;
      s.zmax = 0.9f;
      ref_lower = 0.85f;
      break;
    case 6:
      s.ymin = min_of(y1, n);
      s.ymax = max_of(y1, n);
      s.zmin = min_of(y4, n);
      s.zmax = max_of(y4, n);
      ref_lower = 1.0f;
      break;
    case 7:
      s.icol[0] = 9;
      s.lsty[1] = 1;
      s.ymin = min_of(y1, n);
      s.ymax = max_of(y2, n);
      s.zmin = min_of(y4, n);
      s.zmax = max_of(y5, n);
      lower_count = count_nonzero(y5, n);
      ref_lower = 0.0f;  // the zero line between negative and positive fractions
      break;
    case 8:
      s.ymin = min_of(y1, n);
      s.ymax = max_of(y1, n);
      s.zmin = min_of(y5, n);
      s.zmax = max_of(y5, n);
      ref_upper = ref_lower = 1.0f;
      if (std::all_of(y5.begin(), y5.begin() + n, [](float v) { return v == 1.0f; })) {
        flat_lower = true;
        s.zmin = 0.0f;
        s.zmax = 2.0f;
      }
      break;
    case 9:
      s.ymin = 0.0f;
      s.ymax = max_of(y3, n);
      s.zmin = s.ymin;
      s.zmax = s.ymax;
      ref_upper = psub == 1 ? mean_of(y1, n) : 1.0f;
      ref_lower = mean_of(y4, n);
      break;
  }
  s.xmin = x_start(x[0]);
  s.xmax = x_end(x[n - 1]);
  ticit(s.xmin, s.xmax, s.ymin, s.ymax, s.zmin, s.zmax, s.nxsub, s.nysub, s.nzsub, s.xtick,
        s.ytick, s.ztick);
}

// Kind 1, the codes without an equation: one line of 25 characters.
std::string Page1::description() const {
  const int m = *method;
  std::string line(25, ' ');
  const auto width_years = [&] { return fi(std::labs(trunc_whole(p[6])), 4); };
  if (m == -2) return line;
  if (m == -6) {
    const OptionTable& ic = icommands;
    if (ic.ipass == 1 || ic.ipass == 2) {
      const int param = ic.ipass == 1 ? ic(4, 2) : ic(5, 2);
      put_at(line, 1, "initial spline:  " + fi(param, 4));
    }
    return line;
  }
  if (m > 9 || m < -9) {
    put_at(line, 1, "     yr. low-pass filter");
    put_at(line, 1, width_years());
  } else if (m == -3) {
    put_at(line, 1, "     yr. median filter");
    put_at(line, 1, width_years());
  } else if (m == -4) {
    put_at(line, 1, "     yr. lowess smooth");
    put_at(line, 1, width_years());
  } else if (m == -5) {
    put_at(line, 1, "       alpha = " + fi(trunc_whole(p[4]), 1));
  } else {
    put_at(line, 1, width_years());
  }
  return fixlen(line, 25);
}

void Page1::upper_kind1(PlotStyle& s) {
  PlotBackend& pl = plib();
  pl.col0(s.icol[0]);
  pl.line(n, x.data(), y1.data());
  pl.width(s.lsty[1]);
  const bool first_fit = y6[0] != no_first_fit;
  if (first_fit) {
    pl.col0(9);
    pl.line(n, x.data(), y6.data());
  }
  pl.col0(s.icol[1]);
  pl.line(n, x.data(), y2.data());
  pl.width(1);
  if (first_fit) {
    pl.col0(9);
    pl.mtex("t", -0.01, 0.05, 0.0, "first linearized fit");
    pl.col0(1);
    pl.mtex("t", -1.35, 0.05, 0.0, "final non-linear fit");
  }
  pl.col0(s.itxcol);
  if (!curve_name.empty()) pl.mtex("t", 0.0, 0.7, 0.0, curve_name);
  const int m = *method;
  if (m >= 1 && m <= 8) {
    // Right-justified against the frame's right edge: the parameter line of
    // the longer equations does not fit from the middle.
    const auto [formula, values] = equation(m);
    pl.mtex("t", -1.8, 0.98, 1.0, formula);
    pl.mtex("t", -3.5, 0.98, 1.0, values);
  } else if (m != 0) {
    pl.mtex("t", -1.8, 0.7, 0.0, description());
  }
}

void Page1::lower_kind1(PlotStyle& s) {
  PlotBackend& pl = plib();
  pl.col0(s.icol[0]);
  if (y5[0] != 0.0f) {
    curve(s, n, x.data(), y4.data(), s.icol[0]);
    curve(s, n, x.data(), y5.data(), s.icol[1], true);
  }
  reference(1.0f);
  curve(s, n, x.data(), ref.data(), s.icol[0]);
}

void Page1::panels(PlotStyle& s) {
  PlotBackend& pl = plib();
  const float* X = x.data();

  if (pkind == 1) {
    // The curve name, recomputed in every pass.
    const int m = *method;
    switch (m) {
      case 1: case 2: case 3: curve_name = "negative exponential curve"; break;
      case 4: case 5: curve_name = "linear regression curve"; break;
      case 6: curve_name = "horizontal mean curve"; break;
      case 7: curve_name = "hugershoff curve"; break;
      case 8: curve_name = "general exponential curve"; break;
      case -2: curve_name = "rcs growth curve"; break;
      case -3: curve_name = "median filter sharpener"; break;
      case -4: curve_name = "lowess robust smoother"; break;
      case -5: curve_name = "friedman super smoother"; break;
      case -6: curve_name = "age dependent spline"; break;
      default: curve_name = (m > 9 || m < -9) ? "cubic smoothing spline" : ""; break;
    }
  }

  // Upper panel.
  const std::array<double, 4>& vp1 = pkind == 3 ? vp_depth12 : vp_upper;
  panel_frame(s, vp1, s.ymin, s.ymax, s.ytick, s.nysub, "", trimmed(ylabel), trimmed(ptitle1));
  pl.lsty(s.lsty[0]);
  switch (pkind) {
    case 1:
      upper_kind1(s);
      break;
    case 2: case 4: case 6: case 7:
      curve(s, n, X, y1.data(), s.icol[0]);
      curve(s, n, X, y2.data(), s.icol[1], true);
      break;
    case 3:
      curve(s, n, X, y1.data(), s.icol[0]);
      curve(s, n, X, y2.data(), s.icol[1], true);
      reference(ref_upper);
      curve(s, n, X, ref.data(), s.icol[0]);
      break;
    case 5:
      curve(s, n, X, y1.data(), s.icol[0]);
      pl.col0(s.isymcol);
      pl.erry(n, X, y5.data(), y2.data());
      pl.poin(n, X, y1.data(), s.isym);
      break;
    case 8:
      curve(s, n, X, y1.data(), s.icol[0]);
      curve(s, n, X, y2.data(), s.icol[1]);
      reference(ref_upper);
      curve(s, n, X, ref.data(), s.icol[2]);
      break;
    case 9:
      curve(s, n, X, y2.data(), s.icol[1]);
      curve(s, n, X, y3.data(), s.icol[1]);
      curve(s, n, X, y1.data(), s.icol[0]);
      reference(ref_upper);
      curve(s, n, X, ref.data(), s.isymcol);
      break;
  }

  // Lower panel.
  pl.adv(0);
  if (pkind == 3) {
    panel_frame(s, vp_depth12, s.zmin, s.zmax, s.ztick, s.nzsub, "", trimmed(zlabel),
                trimmed(ptitle2));
  } else {
    panel_frame(s, vp_lower, s.zmin, s.zmax, s.ztick, s.nzsub, trimmed(zxlabel), trimmed(zlabel),
                trimmed(ptitle2));
  }
  pl.lsty(s.lsty[0]);
  switch (pkind) {
    case 1:
      lower_kind1(s);
      break;
    case 2: case 4: case 7:
      if (lower_count > 0) {
        curve(s, n, X, y4.data(), s.icol[0]);
        curve(s, n, X, y5.data(), s.icol[1], true);
      }
      if (pkind == 7) {
        reference(ref_lower);
        curve(s, n, X, ref.data(), s.ifrcol);
      }
      break;
    case 3: case 6:
      curve(s, n, X, y4.data(), s.icol[0]);
      curve(s, n, X, y5.data(), s.icol[1], true);
      reference(ref_lower);
      curve(s, n, X, ref.data(), s.icol[0]);
      break;
    case 5:
      curve(s, n, X, y4.data(), s.icol[0]);
      pl.col0(s.isymcol);
      pl.poin(n, X, y4.data(), s.isym);
      reference(ref_lower);
      curve(s, n, X, ref.data(), s.icol[1]);
      break;
    case 8:
      curve(s, n, X, y4.data(), s.icol[0]);
      curve(s, n, X, y5.data(), s.icol[1]);
      if (flat_lower) {
        reference(ref_lower);
        curve(s, n, X, ref.data(), s.icol[2]);
      }
      break;
    case 9:
      curve(s, n, X, y5.data(), s.icol[1]);
      curve(s, n, X, y6.data(), s.icol[1]);
      curve(s, n, X, y4.data(), s.icol[0]);
      reference(ref_lower);
      curve(s, n, X, ref.data(), s.isymcol);
      break;
  }

  // Sample-depth panel of the chronology page.
  if (pkind == 3) {
    pl.adv(0);
    panel_frame(s, vp_depth3, z2min, z2max, z2tick, nz2sub, trimmed(zxlabel), "samples (z2)", "");
    pl.lsty(s.lsty[0]);
    curve(s, n, X, depth.data(), s.icol[0]);
  }
}

bool Page1::extra_option(PlotStyle&, int option) {
  if (option != 22 && option != 23) return false;
  con().put("");
  con().put(std::string(15, ' ') +
            (option == 22 ? "change z2 axis max value from: " + ff(z2max, 8, 3)
                          : "change z2 axis min. value from: " + ff(z2min, 8, 3)));
  con().put_prompt(std::string(13, ' ') + "to > ");
  read_free_real(option == 22 ? z2max : z2min);
  return true;
}

}  // namespace

void crnplt1(std::span<const float> a1, std::span<const float> a2, std::span<const float> a3,
             std::span<const float> a4, std::span<const float> a5, std::span<const float> a6,
             std::span<const int> a7, int n, int iyr, int psub, std::string_view name,
             std::string_view title1, std::string_view title2, std::string_view xlab,
             std::string_view ylab, std::string_view zxlab, std::string_view zlab, int pkind,
             char /*pltchr*/, int& iplot, int /*lenmax*/, std::span<const float> coef,
             int& method) {
  static Page1 page;
  static PlotStyle style;
  if (n < 1) return;  // nothing to draw
  page.a[0] = a1;
  page.a[1] = a2;
  page.a[2] = a3;
  page.a[3] = a4;
  page.a[4] = a5;
  page.a[5] = a6;
  page.a7 = a7;
  page.coef = coef;
  page.method = &method;
  page.n = std::min(n, maxlen);
  page.iyr = iyr;
  page.psub = psub;
  page.pkind = pkind;
  page.name = name;
  page.title1 = title1;
  page.title2 = title2;
  page.xlab = xlab;
  page.ylab = ylab;
  page.zxlab = zxlab;
  page.zlab = zlab;

  const MenuBox box{pkind == 3 ? std::span<const std::string_view>(box_depth)
                               : std::span<const std::string_view>(box_common),
                    21, "unknown option re-enter a valid request"};
  if (page_cycle(style, page, box) == MenuExit::no_more) iplot = 0;
  page.curve_name.clear();
}

}  // namespace tobrik
