#include "driver/services.h"

#include <vector>

#include "blocks.h"
#include "chronology/robsum.h"
#include "chronology/symmetry.h"
#include "detrend/detrend.h"
#include "detrend/trnfrm.h"
#include "dialogue/cmdfile.h"
#include "dialogue/help.h"
#include "dialogue/labels.h"
#include "driver/state.h"
#include "series/moments.h"
#include "series/save.h"
#include "series/spline.h"
#include "series/store.h"
#include "series/tucson.h"

namespace tobrik {

DriverServices& services() {
  static DriverServices s;
  return s;
}

void connect_services() {
  DriverServices& s = services();
  s.moment1 = [](const float* x, const int* mask, int n, float r[8]) {
    moment1(x, mask, n, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
  };
  s.trrw_write = [](const std::string& site, int first, int n, const float* values, const int* depth, int unit,
                    const std::string& mode, const std::string& tag) {
    // The writer takes its arguments by reference; hand it copies.
    std::string name = site;
    int f = first, count = n, pos = 0;
    std::vector<float> v(values, values + std::max(n, 0));
    std::vector<int> d(depth, depth + std::max(n, 0));
    std::string title(85, ' ');
    trrw(name, f, count, v.data(), d.data(), pos, unit, 0, mode, title, tag, maxlen, commands.hdrline);
  };
  s.trread = [](std::string& site, std::string& title, float& maxmean, int& ngaps) {
    trread(tsi1, yr.w1, yr.depth, site, maxlen, maxser, title, maxmean, stats, ngaps);
  };
  s.sis = [](const std::string& title, const std::string& tag) {
    static int iwork[maxlen];
    static int sel[maxser];
    sis(tsi1.xs, yr.w1, tsi1.nc, tsi1.itabs, tsi1.idents.data(), iwork, sel, title, maxlen, maxser, tag);
  };
  s.spline = [](int n, const float* y, float* ys, float& p, int period) { spline(n, y, ys, p, period); };
  s.info = [](int n) { info(n); };
  s.helpm = [](int n) { helpm(n); };
  s.mlf = [] { mlf(); };
  s.batch = [](int& ierr, int count, const std::string& name) { batch(ierr, count, name); };
  s.gmh = [](int line, int value, std::string& label) { gmh(line, value, label); };
  s.robsum = [](int* depth, float* seg, float* age, float* chron, float* w1, float* w2, float* spread, float* w4,
                float* w5, float maxmean, float rbar, char kind, float* err, float* lo, float* hi) {
    robsum(depth, seg, age, chron, w1, w2, spread, w4, w5, maxmean, rbar, kind, err, lo, hi);
  };
  s.symmetry = [](float* chron, float* w1, float* w2, float* w3, float* w4, int n, const int* depth) {
    symmetry(chron, w1, w2, w3, w4, n, depth);
  };
  s.trnfrm = [] { trnfrm(tsi1, stats, tsi2); };
  s.detrend = [] {
    static float curve[maxlen], copy[maxlen], smooth[maxlen], work[maxlen], first[maxlen], coef[7];
    detrend(curve, copy, smooth, work, first, coef, nullptr, stats);
  };
  // Still to connect as their subsystems join the build: fillin (chronology);
  // crnplt1, crnplt3 (plots); rcs (regional curve standardization).
}

}  // namespace tobrik
