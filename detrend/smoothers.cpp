// Running medians and LOWESS. Positions 1..n are array elements 0..n-1.
#include "detrend/smoothers.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "detrend/sort.h"
#include "platform/console.h"
#include "platform/fields.h"
#include "platform/parallel.h"
#include "tlimits.h"

namespace tobrik {

namespace {

// Convergence of the repeated median: sum of absolute changes of one pass.
constexpr float median_converged = 1.0e-6f;
constexpr int median_max_passes = 10;

void input_error(int code, const char* routine) {
  con().blank_line();
  con().put(std::string(" input error ") + fi(code, 1) + " in " + routine + ".");
  con().wait_return();
}

// One half of the running-median window: a binary heap of window slots,
// a max-heap (Max) or a min-heap of their values. `where` records each
// slot's place: >= 0 in the max-heap, -(place + 1) in the min-heap.
template <bool Max>
class SlotHeap {
 public:
  void bind(const float* val, int* where, int size) {
    val_ = val;
    where_ = where;
    size_ = size;
  }
  int size() const { return size_; }
  int root() const { return slot_[0]; }
  void place(int i, int s) {
    slot_[i] = s;
    where_[s] = Max ? i : -i - 1;
  }
  // Restores the heap after the value of the slot at place i changed.
  void fix(int i) { sift_down(sift_up(i)); }
  void sift_down(int i) {
    const int s = slot_[i];
    for (;;) {
      int c = 2 * i + 1;
      if (c >= size_) break;
      if (c + 1 < size_ && before(slot_[c + 1], slot_[c])) ++c;
      if (!before(slot_[c], s)) break;
      place(i, slot_[c]);
      i = c;
    }
    place(i, s);
  }

 private:
  bool before(int a, int b) const { return Max ? val_[a] > val_[b] : val_[a] < val_[b]; }
  int sift_up(int i) {
    const int s = slot_[i];
    while (i > 0) {
      const int p = (i - 1) / 2;
      if (!before(s, slot_[p])) break;
      place(i, slot_[p]);
      i = p;
    }
    place(i, s);
    return i;
  }
  const float* val_ = nullptr;
  int* where_ = nullptr;
  int size_ = 0;
  int slot_[maxlen / 2 + 1] = {};
};

// The sliding window of the running median as a double heap: `lo` holds the
// k+1 smallest window values (its root is the median), `hi` the k largest.
// Window slots hold the values (the caller's work array); a slot keeps its
// heap place when its value is replaced, so a step costs two sift passes of
// O(log w).
class MedianWindow {
 public:
  // Fills the window with v[0..w-1] (w = 2k + 1).
  void start(float* slots, const float* v, int w) {
    val_ = slots;
    const int k = w / 2;
    lo_.bind(val_, where_, k + 1);
    hi_.bind(val_, where_, k);
    for (int s = 0; s < w; ++s) {
      val_[s] = v[s];
      order_[s] = s;
    }
    std::sort(order_, order_ + w, [this](int a, int b) { return val_[a] < val_[b] || (val_[a] == val_[b] && a < b); });
    // A descending run is a max-heap, an ascending run a min-heap.
    for (int i = 0; i <= k; ++i) lo_.place(i, order_[k - i]);
    for (int i = 0; i < k; ++i) hi_.place(i, order_[k + 1 + i]);
  }

  float median() const { return val_[lo_.root()]; }

  // Replaces the value of slot s.
  void replace(int s, float v) {
    val_[s] = v;
    if (where_[s] >= 0) {
      lo_.fix(where_[s]);
    } else {
      hi_.fix(-where_[s] - 1);
    }
    if (hi_.size() > 0 && val_[lo_.root()] > val_[hi_.root()]) {
      const int a = lo_.root(), b = hi_.root();
      lo_.place(0, b);
      hi_.place(0, a);
      lo_.sift_down(0);
      hi_.sift_down(0);
    }
  }

 private:
  float* val_ = nullptr;
  SlotHeap<true> lo_;
  SlotHeap<false> hi_;
  int where_[maxlen] = {};
  int order_[maxlen] = {};
};

thread_local MedianWindow median_window;

// LOWESS private arrays: abscissae, residuals, robustness and local weights,
// one copy per thread (the helper threads of one fit use the caller's copy).
struct LowessArrays {
  float x[maxlen], res[maxlen], rw[maxlen], w[maxlen];
  int left[maxlen];  // first point of each point's window
};
thread_local LowessArrays lowess_arrays;
// Threaded fits: points per block, the work (points times window) from which
// threads pay off, and weight scratch for the helper threads.
constexpr int lowess_block = 64;
constexpr long lowess_thread_work = 200000;
constexpr int lowess_max_workers = 16;
float lw_wt[lowess_max_workers - 1][maxlen];

// LOWESS constants: no weight within 0.001 h of the abscissa is below 1, and
// none beyond 0.999 h is above 0 (likewise for the robustness weights).
constexpr double near_fraction = 0.001;
constexpr double far_fraction = 0.999;
// Robustness iterations after the first fit.
constexpr int lowess_iterations = 2;

}  // namespace

void msmoo(const float* x, float* y, float* work, int n, int w, int /*pass*/, int& ierr, int maxlen) {
  ierr = median_ok;
  if (n < w || n > maxlen) ierr = median_bad_length;
  if (w < 1 || w > maxlen) ierr = median_bad_window;
  if (w % 2 == 0) ierr = median_even_window;
  if (ierr != median_ok) {
    input_error(ierr, "msmoo");
    return;
  }
  if (w == 1) {
    std::copy(x, x + n, y);
    return;
  }
  const int k = w / 2;
  // Window of position m (1-based) is m-k..m+k; position p lives in slot
  // (p - 1) mod w, so the value leaving and the one entering share a slot.
  median_window.start(work, x, w);
  y[k] = median_window.median();
  for (int m = k + 2; m <= n - k; ++m) {
    median_window.replace((m - k - 2) % w, x[m + k - 1]);
    y[m - 1] = median_window.median();
  }
  for (int t = 0; t < k; ++t) y[t] = y[k];
  for (int t = n - k; t < n; ++t) y[t] = y[n - k - 1];
}

void msmoor(float* x, float* y, float* work, int n, int& w, int& passes, int& ierr, int maxlen) {
  passes = 0;
  ierr = median_ok;
  if (n < w || n > maxlen) ierr = median_bad_length;
  if (w < 1 || w > maxlen) ierr = median_bad_window;
  if (w % 2 == 0) --w;
  if (w % 2 != 1) ierr = median_even_window;
  if (ierr != median_ok) {
    input_error(ierr, "msmoor");
    return;
  }
  for (passes = 1; passes <= median_max_passes; ++passes) {
    int code = median_ok;
    msmoo(x, y, work, n, w, passes, code, maxlen);
    if (code != median_ok) {
      ierr = code + 10;
      return;
    }
    float change = 0.0f;
    for (int t = 0; t < n; ++t) change += std::fabs(x[t] - y[t]);
    if (change < median_converged) return;
    std::copy(y, y + n, x);
  }
  passes = median_max_passes;
  con().blank_line();
  con().put(" *** maximum iterations reached in msmoor ***");
  ierr = median_no_convergence;
}

void lowest(const float* x, const float* y, int n, float xs, float& ys, int nleft, int nright,
            float* w, bool userw, const float* rw, bool& ok) {
  const double range = static_cast<double>(x[n - 1]) - x[0];
  const double h = std::max(static_cast<double>(xs) - x[nleft - 1], static_cast<double>(x[nright - 1]) - xs);
  const double h9 = far_fraction * h;
  const double h1 = near_fraction * h;
  double a = 0.0;
  int j = nleft;
  for (; j <= n; ++j) {
    w[j - 1] = 0.0f;
    const double r = std::fabs(static_cast<double>(x[j - 1]) - xs);
    if (r <= h9) {
      double wj = 1.0;
      if (r > h1) {
        const double q = r / h;
        const double c = 1.0 - q * q * q;
        wj = c * c * c;
      }
      if (userw) wj *= rw[j - 1];
      w[j - 1] = static_cast<float>(wj);
      a += w[j - 1];
    } else if (x[j - 1] > xs) {
      break;
    }
  }
  const int nrt = j - 1;
  if (a <= 0.0) {
    ok = false;
    return;
  }
  ok = true;
  // The loops below keep the published order of every sum; normalizing and
  // the weighted mean of the abscissae share one pass, as do the local-line
  // weights and the fitted value.
  double xm = 0.0;
  for (j = nleft; j <= nrt; ++j) {
    w[j - 1] = static_cast<float>(w[j - 1] / a);
    xm += static_cast<double>(w[j - 1]) * x[j - 1];
  }
  double s = 0.0;
  bool line = false;
  double b = 0.0;
  if (h > 0.0) {
    double c = 0.0;
    for (j = nleft; j <= nrt; ++j) {
      const double d = x[j - 1] - xm;
      c += w[j - 1] * d * d;
    }
    if (std::sqrt(c) > near_fraction * range) {
      line = true;
      b = (xs - xm) / c;
    }
  }
  if (line) {
    for (j = nleft; j <= nrt; ++j) {
      w[j - 1] = static_cast<float>(w[j - 1] * (b * (x[j - 1] - xm) + 1.0));
      s += static_cast<double>(w[j - 1]) * y[j - 1];
    }
  } else {
    for (j = nleft; j <= nrt; ++j) s += static_cast<double>(w[j - 1]) * y[j - 1];
  }
  ys = static_cast<float>(s);
}

void lowess_points(const float* y, float* ys, int n, int ns) {
  if (n < 1) return;
  if (n < 2) {
    ys[0] = y[0];
    return;
  }
  n = std::min(n, maxlen);
  ns = std::max(std::min(ns, n), 2);
  // The calling thread's arrays, also for the helper threads of a threaded fit.
  float* const lw_x = lowess_arrays.x;
  float* const lw_res = lowess_arrays.res;
  float* const lw_rw = lowess_arrays.rw;
  float* const lw_w = lowess_arrays.w;
  int* const lw_left = lowess_arrays.left;
  for (int t = 0; t < n; ++t) lw_x[t] = static_cast<float>(t + 1);
  // The window of every point slides the same way in every pass: find it
  // once. Each point's local fit depends only on the window and the weights
  // of the pass, so the points of a pass can be fitted in any order; long
  // series with wide windows are fitted in blocks on several threads, each
  // with its own weight scratch, and give the same values as one thread.
  {
    int nleft = 1, nright = ns;
    for (int i = 1; i <= n; ++i) {
      while (nright < n && lw_x[i - 1] - lw_x[nleft - 1] > lw_x[nright] - lw_x[i - 1]) {
        ++nleft;
        ++nright;
      }
      lw_left[i - 1] = nleft;
    }
  }
  const bool threaded = static_cast<long>(n) * ns >= lowess_thread_work;
  const int workers = threaded ? std::min(worker_count(), lowess_max_workers) : 1;
  const int blocks = (n + lowess_block - 1) / lowess_block;
  for (int iter = 0; iter <= lowess_iterations; ++iter) {
    auto fit_block = [&](int b, int w) {
      float* scratch = w == 0 ? lw_w : lw_wt[w - 1];
      const int last = std::min(n, (b + 1) * lowess_block);
      for (int i = b * lowess_block + 1; i <= last; ++i) {
        const int nleft = lw_left[i - 1];
        bool ok = false;
        lowest(lw_x, y, n, lw_x[i - 1], ys[i - 1], nleft, nleft + ns - 1, scratch, iter > 0, lw_rw, ok);
        if (!ok) ys[i - 1] = y[i - 1];
      }
    };
    if (workers > 1) {
      parallel_for(blocks, workers, fit_block);
    } else {
      for (int b = 0; b < blocks; ++b) fit_block(b, 0);
    }
    for (int i = 0; i < n; ++i) lw_res[i] = y[i] - ys[i];
    if (iter == lowess_iterations) break;
    // Robustness weights: bisquare of the residuals over six times their
    // median absolute value.
    for (int i = 0; i < n; ++i) lw_rw[i] = std::fabs(lw_res[i]);
    sort(n, lw_rw);
    const double cmad = 3.0 * (static_cast<double>(lw_rw[n - n / 2 - 1]) + lw_rw[n / 2]);
    const double c9 = far_fraction * cmad;
    const double c1 = near_fraction * cmad;
    for (int i = 0; i < n; ++i) {
      const double r = std::fabs(lw_res[i]);
      if (r <= c1) {
        lw_rw[i] = 1.0f;
      } else if (r > c9) {
        lw_rw[i] = 0.0f;
      } else {
        const double q = r / cmad;
        const double u = 1.0 - q * q;
        lw_rw[i] = static_cast<float>(u * u);
      }
    }
  }
}

void lowess(const float* y, float* ys, int n, float f) {
  lowess_points(y, ys, n, static_cast<int>(f * static_cast<float>(n)));
}

void rank(float* a, int n) {
  for (int i = 0; i < n; ++i) {
    int big = i;
    for (int j = i + 1; j < n; ++j)
      if (a[j] > a[big]) big = j;
    std::swap(a[i], a[big]);
  }
}

}  // namespace tobrik
