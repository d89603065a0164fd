/*
 * Binds the driver's table of callable routines to the subsystems that do the work. One table
 * serves the whole program, and a single call fills it with small functions that add what the
 * driver does not pass: the shared store and year arrays, the size limits and the scratch arrays.
 * The scratch arrays are static and most routines work on shared blocks, so the calls must not
 * overlap, and results left there hold only until a later call uses the same arrays.
 */
#include "driver/services.h"

#include <algorithm>
#include <span>
#include <vector>

#include "blocks.h"
#include "chronology/arfilter.h"
#include "chronology/armod.h"
#include "chronology/pool.h"
#include "chronology/robsum.h"
#include "chronology/symmetry.h"
#include "detrend/detrend.h"
#include "detrend/rcs.h"
#include "detrend/trnfrm.h"
#include "dialogue/cmdfile.h"
#include "dialogue/help.h"
#include "dialogue/labels.h"
#include "driver/state.h"
#include "plots/crnplt1.h"
#include "plots/crnplt3.h"
#include "series/fillin.h"
#include "series/autocorr.h"
#include "series/correlation.h"
#include "series/moments.h"
#include "series/save.h"
#include "series/spline.h"
#include "plots/crnplt1.h"
#include "series/store.h"
#include "series/tucson.h"

namespace tobrik {

// The table is built at the first call and handed out by reference, so a member that a test
// replaces is the one the driver then calls.
DriverServices& services() {
  static DriverServices s;
  return s;
}

// Overwrites the members one after another, so a test sets its own after this call, not before.
// The functions capture nothing and read the shared blocks when they run, which lets them see the
// data file then in hand.
void connect_services() {
  DriverServices& s = services();
  // The routine returns its results through eight references; r takes them in the same order, so
  // r[2] is the standard deviation and r[7] the lag-1 autocorrelation.
  s.moment1 = [](const float* x, const int* mask, int n, float r[8]) {
    moment1(x, mask, n, r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7]);
  };
  s.trrw_write = [](const std::string& site, int first, int n, const float* values, const int* depth, int unit,
                    const std::string& mode, const std::string& tag) {
    // The writer takes its arguments by reference; hand it copies.
    std::string name = site;
    int f = first, count = n, pos = 0;
    // A count of zero or less gives empty vectors; without the max a negative n would become a
    // huge size.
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
  s.fillin = [] {
    static int mask[maxlen];
    static float y[maxlen], ys[maxlen], w[maxlen];
    fillin(mask, y, ys, w);
  };
  // The use flags are set again at each call, since the array is static and the number of series
  // changes with the data file.
  s.pool = [](int nobs, int& ippool, float* phipool, float& rsq, float& vinf) {
    static int iuse[maxser];
    for (int i = 0; i < tsi1.nc; ++i) iuse[i] = 1;
    pool(tsi1, tsi1.nc, nobs, ippool, phipool, rsq, iuse, vinf);
  };
  s.armod = [](float* arcoef, int ippool) { armod(arcoef, ippool); };
  // The filters' work arrays hold maxlen + 10 values (order 10 on maxlen years).
  static float arw[arwork];
  // This filter and the next one share arw, and they take order and coefficients in opposite
  // sequence.
  s.albino1 = [](float* chron, const int* depth, int n, int ip, const float* phi) {
    albino1(chron, depth, arw, n, ip, phi, arwork);
  };
  s.commie1 = [](float* chron, const int* depth, int n, const float* phi, int ip) {
    commie1(chron, depth, arw, n, phi, ip, arwork);
  };
  // The filter is given a work array of arwork values and only the first n are copied out, so the
  // caller's y needs room for n values and no more.
  s.commie2 = [](const float* x, float* y, int n, const float* phi, int ip) {
    static float w[arwork];
    commie2(x, w, n, phi, ip, arwork);
    for (int i = 0; i < n; ++i) y[i] = w[i];
  };
  s.memcof1 = [](const float* x, const int* mask, int n, int mmax, int& ord, float& pm, float* cof, int ifix) {
    static float wk1[maxlen], wk2[maxlen], wkm[16];
    memcof1(x, mask, n, mmax, ord, pm, cof, ifix, wk1, wk2, wkm);
  };
  s.acf1 = [](const float* x, const int* mask, int n, float* r, float* pacf, float* band) {
    acf1(x, mask, n, 10, r, pacf, band);
  };
  // Only location and scale go back to the caller; the other results end in locals.
  s.biwgt = [](float* x, int n, float& location, float& scale) {
    static float work[maxlen], wts[maxlen];
    float se = 0, eff = 0;
    int passes = 0;
    biwgt(x, work, 7.5f, n, location, scale, se, eff, passes, wts);
  };
  s.crnplt1 = [](const float* a1, const float* a2, const float* a3, const float* a4, const float* a5,
                 const float* a6, const int* a7, int n, int first, int psub, const std::string& name,
                 const std::string& title1, const std::string& title2, const std::string& xlabel,
                 const std::string& ylabel, const std::string& lxlabel, const std::string& zlabel, int pkind,
                 int& plot_switch) {
    // The driver's curve parameters and method code, not used by its pages.
    static float coef[7] = {};
    static int method = 0;
    const auto len = static_cast<std::size_t>(std::max(n, 0));
    // A null array becomes an empty span, and so does every array when n is zero or negative.
    auto f = [len](const float* a) { return std::span<const float>(a, a ? len : 0); };
    const char pltchr = commands.pltchr.empty() ? ' ' : commands.pltchr[0];
    crnplt1(f(a1), f(a2), f(a3), f(a4), f(a5), f(a6), std::span<const int>(a7, a7 ? len : 0), n, first, psub,
            name, title1, title2, xlabel, ylabel, lxlabel, zlabel, pkind, pltchr, plot_switch, maxlen,
            std::span<const float>(coef, 7), method);
  };
  s.crnplt3 = [](const std::string& title, const std::string& xlabel, const std::string& ylabel, int apkind) {
    crnplt3(title, xlabel, ylabel, apkind);
  };
  s.symmetry = [](float* chron, float* w1, float* w2, float* w3, float* w4, int n, const int* depth) {
    symmetry(chron, w1, w2, w3, w4, n, depth);
  };
  s.trnfrm = [] { trnfrm(tsi1, stats, tsi2); };
  // The pass is not an argument: the caller sets icommands.ipass before the call.
  s.detrend = [] {
    static float curve[maxlen], copy[maxlen], smooth[maxlen], work[maxlen], first[maxlen], coef[7];
    detrend(curve, copy, smooth, work, first, coef, nullptr, stats);
  };
  // The year arrays are lent to rcs, so a caller that needs the sample depth afterwards takes it
  // from crn column 1, as stage_detrending does.
  s.rcs = [](std::string& title) {
    static float curve[maxlen];
    rcs(curve, yr.depth, filestate.maxmean, filestate.pith.data(), title, yr.err, yr.lo, yr.hi);
  };
}

}  // namespace tobrik
