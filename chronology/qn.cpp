#include "chronology/qn.h"

#include <string>

#include "platform/stop.h"
#include "series/moments.h"

namespace tobrik {

namespace {

// The routines' fixed working arrays (saved storage, 5000 entries each).
float qn_y[maxlen];       // sorted copy
int qn_left[maxlen];      // candidate range of every row
int qn_right[maxlen];
int qn_weight[maxlen];    // weights of the row medians
float qn_work[maxlen];    // row medians, then the remaining candidates
int qn_p[maxlen];         // entries below the trial per row
int qn_q[maxlen];         // one more than the entries at most the trial
float pull_copy[maxlen];  // pull's private copy

void check_n(int n, const char* who) {
  if (n > maxlen) stop(std::string(" *** ") + who + ": more than 5000 values ***");
}

}  // namespace

void sortq(const float* x, int n, float* y) {
  for (int i = 0; i < n; ++i) y[i] = x[i];
  qcksrt(n, y);
}

float pull(const float* a, int n, int k) {
  check_n(n, "pull");
  float* b = pull_copy;
  for (int j = 0; j < n; ++j) b[j] = a[j];
  auto B = [b](int i) -> float& { return b[i - 1]; };  // 1-based
  int l = 1, lr = n;
  while (l < lr) {
    const float ax = B(k);
    int i = l, j = lr;
    while (i <= j) {
      while (B(i) < ax) ++i;
      while (ax < B(j)) --j;
      if (i <= j) {
        const float t = B(i);
        B(i) = B(j);
        B(j) = t;
        ++i;
        --j;
      }
    }
    if (j < k) l = i;
    if (k < i) lr = j;
  }
  return B(k);
}

float whimed(float* a, int* iw, int n) {
  long long wtotal = 0;
  for (int i = 0; i < n; ++i) wtotal += iw[i];
  long long wrest = 0;
  int nn = n;
  for (;;) {
    const float trial = pull(a, nn, nn / 2 + 1);
    long long wleft = 0, wmid = 0;
    for (int i = 0; i < nn; ++i) {
      if (a[i] < trial) {
        wleft += iw[i];
      } else if (!(a[i] > trial)) {
        wmid += iw[i];
      }
    }
    if (2 * (wrest + wleft) > wtotal) {
      // The answer lies below the trial: keep the smaller candidates.
      int kc = 0;
      for (int i = 0; i < nn; ++i) {
        if (a[i] < trial) {
          a[kc] = a[i];
          iw[kc] = iw[i];
          ++kc;
        }
      }
      nn = kc;
    } else if (2 * (wrest + wleft + wmid) > wtotal) {
      return trial;
    } else {
      // The answer lies above: keep the greater ones.
      int kc = 0;
      for (int i = 0; i < nn; ++i) {
        if (a[i] > trial) {
          a[kc] = a[i];
          iw[kc] = iw[i];
          ++kc;
        }
      }
      nn = kc;
      wrest += wleft + wmid;
    }
  }
}

float qn(const float* x, int n) {
  if (n < 2) return 0.0f;  // no pair of values (left open by the Part)
  check_n(n, "qn");
  // 1-based accessors of the Part's description.
  auto Y = [](int i) { return qn_y[i - 1]; };
  auto LEFT = [](int i) -> int& { return qn_left[i - 1]; };
  auto RIGHT = [](int i) -> int& { return qn_right[i - 1]; };
  auto P = [](int i) -> int& { return qn_p[i - 1]; };
  auto Q = [](int i) -> int& { return qn_q[i - 1]; };

  const int h = n / 2 + 1;
  const int k = h * (h - 1) / 2;
  sortq(x, n, qn_y);
  // Row i of the distance matrix: entry in column j is Y(i) - Y(n+1-j),
  // ascending in j; the pairs i > j' lie in columns n-i+2..n.
  for (int i = 1; i <= n; ++i) {
    LEFT(i) = n - i + 2;
    RIGHT(i) = n;
  }
  long long nl = static_cast<long long>(n) * (n + 1) / 2;
  long long nr = static_cast<long long>(n) * n;
  const long long knew = k + static_cast<long long>(n) * (n + 1) / 2;
  bool found = false;
  float result = 0.0f;
  while (nr - nl > n && !found) {
    // Weighted high median of the row medians.
    int cnt = 0;
    for (int i = 2; i <= n; ++i) {
      if (LEFT(i) <= RIGHT(i)) {
        const int w = RIGHT(i) - LEFT(i) + 1;
        qn_weight[cnt] = w;
        qn_work[cnt] = Y(i) - Y(n + 1 - (LEFT(i) + w / 2));
        ++cnt;
      }
    }
    const float trial = whimed(qn_work, qn_weight, cnt);
    // Entries below the trial per row (rows from the bottom up) ...
    int j = 0;
    for (int i = n; i >= 1; --i) {
      while (j < n && Y(i) - Y(n - j) < trial) ++j;
      P(i) = j;
    }
    // ... and one more than the entries at most the trial (top down).
    j = n + 1;
    for (int i = 1; i <= n; ++i) {
      while (j > 1 && Y(i) - Y(n - j + 2) > trial) --j;
      Q(i) = j;
    }
    long long sump = 0, sumq = 0;
    for (int i = 1; i <= n; ++i) {
      sump += P(i);
      sumq += Q(i) - 1;
    }
    if (knew <= sump) {
      for (int i = 1; i <= n; ++i) RIGHT(i) = P(i);
      nr = sump;
    } else if (knew > sumq) {
      for (int i = 1; i <= n; ++i) LEFT(i) = Q(i);
      nl = sumq;
    } else {
      result = trial;
      found = true;
    }
  }
  if (!found) {
    // At most n candidates remain: take the (knew - nL)-th smallest.
    int cnt = 0;
    for (int i = 2; i <= n; ++i) {
      for (int jj = LEFT(i); jj <= RIGHT(i) && cnt < maxlen; ++jj) qn_work[cnt++] = Y(i) - Y(n - jj + 1);
    }
    result = pull(qn_work, cnt, static_cast<int>(knew - nl));
  }
  static constexpr float small_dn[8] = {0.399f, 0.994f, 0.512f, 0.844f, 0.611f, 0.857f, 0.669f, 0.872f};
  float dn;
  if (n <= 9) {
    dn = small_dn[n - 2];
  } else if (n % 2 == 1) {
    dn = static_cast<float>(n) / (static_cast<float>(n) + 1.4f);
  } else {
    dn = static_cast<float>(n) / (static_cast<float>(n) + 3.8f);
  }
  return dn * (2.2219f * result);
}

}  // namespace tobrik
