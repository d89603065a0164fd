// The routines of other subsystems that the run driver calls, as connection
// points. Each member names the routine it stands for and carries its
// documented arguments in the form the driver passes them. A member that is
// not connected is empty: the driver then stops with a "***" message where the
// routine is required (reading the commands and the series) and leaves the
// step out where it only adds output (plot pages, variance tables).
//
// `connect_services()` (services.cpp) fills the members from the linked
// subsystems; tests may set their own.
#pragma once

#include <functional>
#include <string>

namespace tobrik {

struct DriverServices {
  // ------------------------------------------------------ dialogue
  std::function<void(int)> info;   // start-up information page 1..3
  std::function<void(int)> helpm;  // start-up help text 2..6
  // Writes one command file per name of the list open on channel 9.
  std::function<void()> mlf;
  // Reads the command file open on channel 21 into icommands/commands;
  // ierr > 0 when it is bad.
  std::function<void(int& ierr, int count, const std::string& name)> batch;
  // The 50-character option label of a report line (code 1..23, key).
  std::function<void(int code, int value, std::string& label)> gmh;

  // ------------------------------------------------------ series
  // Reads the data file open on channel 10 into tsi1 (calendar alignment is
  // the driver's); title (85), maxmean, ngaps out.
  std::function<void(std::string& site, std::string& title, float& maxmean, int& ngaps)> trread;
  // Writes the series of the store flagged for saving on the open channel
  // 14 in the format of option 18, with the 3-character tag.
  std::function<void(const std::string& title, const std::string& tag)> sis;
  // Writes one chronology record set (mode "iw" or "cr") on a channel.
  std::function<void(const std::string& site, int first, int n, const float* values, const int* depth,
                     int unit, const std::string& mode, const std::string& tag)>
      trrw_write;
  // Fills the gaps of every series of the store.
  std::function<void()> fillin;

  // ------------------------------------------------------ kernels
  // Smoothing spline of y(1..n) into ys with the 50 percent cutoff period.
  std::function<void(int n, const float* y, float* ys, float& p, int period)> spline;
  // Masked moments: mean, average deviation, standard deviation, variance,
  // skewness, kurtosis, mean sensitivity, lag-1 autocorrelation.
  std::function<void(const float* x, const int* mask, int n, float r[8])> moment1;

  // ------------------------------------------------------ chronology
  // One mean chronology of the store (see robsum).
  std::function<void(int* depth, float* seg, float* age, float* chron, float* w1, float* w2, float* spread,
                     float* w4, float* w5, float maxmean, float rbar, char kind, float* err, float* lo,
                     float* hi)>
      robsum;
  // Skewness-reducing power transform of a chronology of n years.
  std::function<void(float* chron, float* w1, float* w2, float* w3, float* w4, int n, const int* depth)>
      symmetry;

  // ------------------------------------------------------ ar modelling
  // The pooled AR model of the store over nobs years (every series in use);
  // phipool holds 10 values.
  std::function<void(int nobs, int& ippool, float* phipool, float& rsq, float& vinf)> pool;
  // Per-series AR models; arcoef holds 12 values per series.
  std::function<void(float* arcoef, int ippool)> armod;
  // AR model taken out of (albino1) or put back into (commie1) a chronology
  // of n years in place; years of depth 0 come out as 1.0.
  std::function<void(float* chron, const int* depth, int n, int ip, const float* phi)> albino1;
  std::function<void(float* chron, const int* depth, int n, const float* phi, int ip)> commie1;
  // A series centred on 1 re-reddened into y (x unchanged).
  std::function<void(const float* x, float* y, int n, const float* phi, int ip)> commie2;
  // Burg AR fit over the masked years (cof holds mmax values).
  std::function<void(const float* x, const int* mask, int n, int mmax, int& ord, float& pm, float* cof, int ifix)>
      memcof1;
  // Autocorrelations, partials and Bartlett limits of lags 1..11 over the mask.
  std::function<void(const float* x, const int* mask, int n, float* acf, float* pacf, float* band)> acf1;
  // Location and scale of x (n values, reordered) by the option-12 estimator.
  std::function<void(float* x, int n, float& location, float& scale)> biwgt;

  // ------------------------------------------------------ detrending
  // Transforms every series of the store by option 3 (tables, itn, stats).
  std::function<void()> trnfrm;
  // One detrending pass (icommands.ipass 1 or 2) over the store.
  std::function<void()> detrend;
  // Regional curve standardization in place of the passes (option 4 = -2):
  // indices in the store, sample depth by year in crn column 1, title (85)
  // in/out.
  std::function<void(std::string& title)> rcs;

  // ------------------------------------------------------ plots
  // Band page (pkind 9) and the other per-year pages; plot switch in/out.
  std::function<void(const float* a1, const float* a2, const float* a3, const float* a4, const float* a5,
                     const float* a6, const int* a7, int n, int first, int psub, const std::string& name,
                     const std::string& title1, const std::string& title2, const std::string& xlabel,
                     const std::string& ylabel, const std::string& lxlabel, const std::string& zlabel,
                     int pkind, int& plot_switch)>
      crnplt1;
  // All-series page with the mean line tsmean.
  std::function<void(const std::string& title, const std::string& xlabel, const std::string& ylabel,
                     int apkind)>
      crnplt3;
};

DriverServices& services();

// Connects the routines of the subsystems linked into this build.
void connect_services();

}  // namespace tobrik
