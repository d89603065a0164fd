#include "analysis/eigen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/parallel.h"

namespace tobrik {

namespace {

// Rows of z per task of the rotations (a block of 128 rows of 1500 columns
// stays in the second-level cache).
constexpr int row_block = 128;
// Rotations gathered before they are applied, in multiples of the order.
constexpr int rotation_batch = 64;

// Tolerance of the reduction: a row whose sum of squares left of the
// subdiagonal is not above it is not transformed (2^-100).
const float tred2_tol = std::ldexp(1.0f, -100);
// Relative machine precision of single precision (2^-24), the splitting
// test of the QL iteration.
const float tql2_macheps = std::ldexp(1.0f, -24);

// Sum of x[k] y[k] over k < n in eight lanes combined in a fixed order
// (the sum in another order than k ascending, so that it vectorizes; the
// result does not depend on the machine).
typedef float v4f __attribute__((vector_size(16)));
float dot8(const float* x, const float* y, int n) {
  v4f lo = {0, 0, 0, 0}, hi = {0, 0, 0, 0};
  int k = 0;
  for (; k + 8 <= n; k += 8) {
    v4f a0, b0, a1, b1;
    std::memcpy(&a0, x + k, sizeof a0);
    std::memcpy(&b0, y + k, sizeof b0);
    std::memcpy(&a1, x + k + 4, sizeof a1);
    std::memcpy(&b1, y + k + 4, sizeof b1);
    lo += a0 * b0;
    hi += a1 * b1;
  }
  float s = ((lo[0] + lo[1]) + (lo[2] + lo[3])) + ((hi[0] + hi[1]) + (hi[2] + hi[3]));
  for (; k < n; ++k) s += x[k] * y[k];
  return s;
}

// One plane rotation of the QL sweep: columns i and i+1 of z.
struct Rotation {
  int i;
  float c, s;
};

// tred2 on the symmetric matrix z, seen by rows: A(r, c) = z[c + r ld]
// (the transpose of the column storage, the same matrix once the lower
// triangle has been mirrored). The active matrix of the step for row i
// (0-based) is rows and columns 0..i-1, kept in full; row i keeps the
// Householder vector u and column i (rows 0..i-1), which the active matrix
// no longer uses, keeps u/h, as the published procedure keeps them in the
// two triangles. The sums of products run in eight lanes (dot8); the rank-2
// update forms (u_j e_k + e_j u_k), which keeps the full matrix exactly
// symmetric (the published form subtracts the two products one at a time).
void tred2(int n, int ld, float* d, float* e, float* z) {
  auto A = [z, ld](int r, int c) -> float& { return z[static_cast<long>(r) * ld + c]; };
  std::vector<float> u(static_cast<std::size_t>(n)), g(static_cast<std::size_t>(n));
  for (int i = n - 1; i >= 1; --i) {
    float* row = &A(i, 0);
    const float f0 = row[i - 1];
    const float gg = dot8(row, row, i - 1);
    float h = gg + f0 * f0;
    if (gg <= tred2_tol) {
      e[i] = f0;
      d[i] = 0.0f;
      continue;
    }
    const float gs = f0 >= 0.0f ? -std::sqrt(h) : std::sqrt(h);
    e[i] = gs;
    h = h - f0 * gs;
    row[i - 1] = f0 - gs;
    // Elements of A u (g) and of p (e); f sums g_j (u_j / h) in j order.
    for (int j = 0; j < i; ++j) {
      A(j, i) = row[j] / h;
      const float s = dot8(&A(j, 0), row, i);
      g[j] = s;
      e[j] = s / h;
    }
    float f = 0.0f;
    for (int j = 0; j < i; ++j) f += g[j] * A(j, i);
    const float hh = f / (h + h);
    for (int j = 0; j < i; ++j) {
      u[j] = row[j];
      e[j] = e[j] - hh * u[j];
    }
    for (int j = 0; j < i; ++j) {
      float* aj = &A(j, 0);
      const float uj = u[j], ej = e[j];
      for (int k = 0; k < i; ++k) aj[k] -= uj * e[k] + ej * u[k];
    }
    d[i] = h;
  }
  d[0] = 0.0f;
  e[0] = 0.0f;
  // Accumulation of the transformations: for every column j < i,
  // g_j = sum_k u_k A(k, j), then A(k, j) -= g_j (u_k / h).
  for (int i = 0; i < n; ++i) {
    if (d[i] != 0.0f) {
      const float* ui = &A(i, 0);
      for (int k = 0; k < i; ++k) u[k] = A(k, i);
      std::fill(g.begin(), g.begin() + i, 0.0f);
      for (int k = 0; k < i; ++k) {
        const float uk = ui[k];
        const float* ak = &A(k, 0);
        for (int j = 0; j < i; ++j) g[j] += uk * ak[j];
      }
      for (int k = 0; k < i; ++k) {
        const float vk = u[k];
        float* ak = &A(k, 0);
        for (int j = 0; j < i; ++j) ak[j] -= g[j] * vk;
      }
    }
    d[i] = A(i, i);
    A(i, i) = 1.0f;
    for (int j = 0; j < i; ++j) A(i, j) = A(j, i) = 0.0f;
  }
}

// Applies the rotations in order to every row of columns i, i+1 of z;
// row blocks are independent, so they run in parallel.
void apply_rotations(std::vector<Rotation>& rot, int n, int ld, float* z, int workers) {
  if (rot.empty()) return;
  const int blocks = (n + row_block - 1) / row_block;
  parallel_for(blocks, std::min(workers, blocks), [&](int b, int) {
    const int k0 = b * row_block, k1 = std::min(n, k0 + row_block);
    for (const Rotation& r : rot) {
      float* zi = z + static_cast<long>(r.i) * ld;
      float* zi1 = zi + ld;
      for (int k = k0; k < k1; ++k) {
        const float h = zi1[k];
        zi1[k] = r.s * zi[k] + r.c * h;
        zi[k] = r.c * zi[k] - r.s * h;
      }
    }
  });
  rot.clear();
}

// tql2 on d (diagonal) and e (subdiagonal in e[1..n-1]); z holds the
// transformation of tred2 in column storage. false when an eigenvalue needs
// more than max_iter iterations.
bool tql2(int n, int ld, float* d, float* e, float* z, int max_iter, int workers) {
  for (int i = 1; i < n; ++i) e[i - 1] = e[i];
  e[n - 1] = 0.0f;
  float b = 0.0f, f = 0.0f;
  std::vector<Rotation> rot;
  // Rotations are gathered and applied in batches: each row block of z then
  // stays in cache through the whole batch.
  const std::size_t flush_at = static_cast<std::size_t>(rotation_batch) * static_cast<std::size_t>(n);
  rot.reserve(flush_at + static_cast<std::size_t>(n));
  bool ok = true;
  for (int l = 0; l < n && ok; ++l) {
    int j = 0;
    const float hb = tql2_macheps * (std::fabs(d[l]) + std::fabs(e[l]));
    if (b < hb) b = hb;
    int m = l;
    while (m < n - 1 && std::fabs(e[m]) > b) ++m;  // e[n-1] is 0
    if (m != l) {
      do {
        if (j == max_iter) {
          ok = false;
          break;
        }
        ++j;
        // Shift.
        float g = d[l];
        float p = (d[l + 1] - g) / (2.0f * e[l]);
        float r = std::sqrt(p * p + 1.0f);
        d[l] = e[l] / (p < 0.0f ? p - r : p + r);
        const float h0 = g - d[l];
        for (int i = l + 1; i < n; ++i) d[i] = d[i] - h0;
        f = f + h0;
        // QL transformation.
        p = d[m];
        float c = 1.0f, s = 0.0f;
        for (int i = m - 1; i >= l; --i) {
          g = c * e[i];
          const float h = c * p;
          if (std::fabs(p) >= std::fabs(e[i])) {
            c = e[i] / p;
            r = std::sqrt(c * c + 1.0f);
            e[i + 1] = s * p * r;
            s = c / r;
            c = 1.0f / r;
          } else {
            c = p / e[i];
            r = std::sqrt(c * c + 1.0f);
            e[i + 1] = s * e[i] * r;
            s = 1.0f / r;
            c = c / r;
          }
          p = c * d[i] - s * g;
          d[i + 1] = h + s * (c * g + s * d[i]);
          rot.push_back({i, c, s});
        }
        e[l] = s * p;
        d[l] = c * p;
        if (rot.size() >= flush_at) apply_rotations(rot, n, ld, z, workers);
      } while (std::fabs(e[l]) > b);
    }
    if (ok) d[l] = d[l] + f;
  }
  apply_rotations(rot, n, ld, z, workers);
  return ok;
}

}  // namespace

int htdql(int& n, int ld, float* d, float* e, float* z, int max_iter, int workers) {
  if (n <= 0) return 0;
  workers = worker_count(workers);
  // Mirror the lower triangle, so that the matrix read by rows is the same.
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) z[j + static_cast<long>(i) * ld] = z[i + static_cast<long>(j) * ld];
  tred2(n, ld, d, e, z);
  // tred2 leaves the transformation by rows; tql2 works down columns.
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i)
      std::swap(z[j + static_cast<long>(i) * ld], z[i + static_cast<long>(j) * ld]);
  if (!tql2(n, ld, d, e, z, max_iter, workers)) {
    con().put("0>>sbr htdql: eigenvector computation terminated after " + std::to_string(max_iter) +
              " iterations");
    n = 0;
    return 1;
  }
  // Descending order by selection; an equal value moves the choice on.
  for (int i = 0; i < n - 1; ++i) {
    int k = i;
    float p = d[i];
    for (int j = i + 1; j < n; ++j) {
      if (d[j] >= p) {
        k = j;
        p = d[j];
      }
    }
    if (k != i) {
      d[k] = d[i];
      d[i] = p;
      std::swap_ranges(z + static_cast<long>(i) * ld, z + static_cast<long>(i) * ld + n,
                       z + static_cast<long>(k) * ld);
    }
  }
  return 0;
}

void gmas(float* a, int nrow, int ncol, int ld, int* isign) {
  for (int j = 0; j < ncol; ++j) {
    float* col = a + static_cast<long>(j) * ld;
    float pos = 0.0f, neg = 0.0f;
    for (int i = 0; i < nrow; ++i) {
      if (col[i] >= 0.0f) pos += col[i] * col[i];
      else neg += col[i] * col[i];
    }
    isign[j] = 1;
    if (neg > pos) {
      isign[j] = -1;
      for (int i = 0; i < nrow; ++i) col[i] = -col[i];
    }
  }
}

namespace {

// Smallest |num| + |den| and |phi| for which a pair is rotated, and the
// relative rise of the criterion below which a sweep counts as weak.
constexpr float vm_min_moment = 1e-4f;
constexpr float vm_min_angle = 0.25e-4f;
constexpr float vm_weak_rise = 0.001f;

}  // namespace

int varimax(const float* a, int nv, int nf, float* b, float* t, float* var, float* h, int ld,
            int max_eval) {
  auto B = [b, ld](int i, int j) -> float& { return b[i + static_cast<long>(j) * ld]; };
  auto T = [t, ld](int i, int j) -> float& { return t[i + static_cast<long>(j) * ld]; };
  for (int j = 0; j < nf; ++j)
    for (int i = 0; i < nf; ++i) T(i, j) = i == j ? 1.0f : 0.0f;
  for (int i = 0; i < nv; ++i) {
    float s = 0.0f;
    for (int j = 0; j < nf; ++j) s += a[i + static_cast<long>(j) * ld] * a[i + static_cast<long>(j) * ld];
    h[i] = std::sqrt(s);
    for (int j = 0; j < nf; ++j) B(i, j) = h[i] > 0.0f ? a[i + static_cast<long>(j) * ld] / h[i] : 0.0f;
  }
  const float fnv = static_cast<float>(nv);
  const int pairs = nf * (nf - 1) / 2;
  int sweep = 1, weak = 0, still = 0, code = 0;
  float vprev = 0.0f;
  for (;;) {
    ++sweep;
    double v = 0.0;
    for (int j = 0; j < nf; ++j) {
      double s2 = 0.0, s4 = 0.0;
      for (int i = 0; i < nv; ++i) {
        const double q = static_cast<double>(B(i, j)) * B(i, j);
        s2 += q;
        s4 += q * q;
      }
      v += (nv * s4 - s2 * s2) / (static_cast<double>(nv) * nv);
    }
    const float vc = static_cast<float>(v);
    if (nf < 2) break;
    if (sweep > max_eval) {  // the max_eval-th evaluation
      code = varimax_not_converged;
      break;
    }
    if (!(vc - vprev > vm_weak_rise * vprev)) {
      if (++weak == 2) break;
    }
    vprev = vc;
    bool done = false;
    for (int j = 0; j < nf - 1 && !done; ++j) {
      for (int k = j + 1; k < nf; ++k) {
        float sa = 0.0f, sb = 0.0f, sc = 0.0f, sd = 0.0f;
        for (int i = 0; i < nv; ++i) {
          const float u = B(i, j) * B(i, j) - B(i, k) * B(i, k);
          const float w = 2.0f * B(i, j) * B(i, k);
          sa += u;
          sb += w;
          sc += u * w;
          sd += u * u - w * w;
        }
        const float num = 2.0f * sc - 2.0f * sa * sb / fnv;
        const float den = sd - (sa * sa - sb * sb) / fnv;
        bool rotated = false;
        if (std::fabs(num) + std::fabs(den) > vm_min_moment) {
          const float phi = 0.25f * std::atan2(num, den);
          if (std::fabs(phi) >= vm_min_angle) {
            const float cs = std::cos(phi), sn = std::sin(phi);
            for (int i = 0; i < nv; ++i) {
              const float bj = B(i, j), bk = B(i, k);
              B(i, j) = cs * bj + sn * bk;
              B(i, k) = cs * bk - sn * bj;
            }
            for (int i = 0; i < nf; ++i) {
              const float tj = T(i, j), tk = T(i, k);
              T(i, j) = cs * tj + sn * tk;
              T(i, k) = cs * tk - sn * tj;
            }
            still = 0;
            rotated = true;
          }
        }
        if (!rotated && ++still == pairs) {
          done = true;
          break;
        }
      }
    }
    if (done) break;
  }
  for (int j = 0; j < nf; ++j) {
    float s = 0.0f;
    for (int i = 0; i < nv; ++i) {
      B(i, j) = B(i, j) * h[i];
      s += B(i, j) * B(i, j);
    }
    var[j] = s / fnv;
  }
  return code;
}

}  // namespace tobrik
