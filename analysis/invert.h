// Inversion of a small square matrix for the varimax factor scores: `crout`
// (the entry), `ludcmp` (LU decomposition by Crout's method with implicit
// partial pivoting) and `lubksb` (forward and back substitution), after
// Press et al., Numerical Recipes, section 2.3. Double precision inside; the
// caller's matrix is single precision, stored by columns with leading
// dimension ld. Descriptions are 1-based, the code 0-based.
#pragma once

namespace tobrik {

// Largest order `crout` inverts; the leading dimension of its work matrices.
constexpr int crout_np = 500;

// Error flags of crout and ludcmp.
constexpr int crout_too_large = 1;
constexpr int crout_singular = 2;

// ludcmp(a, n, np, indx, vv, d, ierr): a (np x n, column storage) is
// replaced by the LU decomposition of a row permutation of itself (unit
// lower triangle below the diagonal); indx(j) the row interchanged with row
// j; d = +1 or -1, the parity of the interchanges. Ties of the scaled pivot
// go to the later row. A row of zeros, or a pivot not above `pivot_floor`
// in magnitude, is singular: the console line
// "*** singular matrix in crout ***", a wait for RETURN, ierr = 2 and an
// immediate return.
void ludcmp(double* a, int n, int np, int* indx, double* vv, double& d, int& ierr,
            double pivot_floor = 0.0);

// lubksb(a, n, np, indx, b): solves A x = b with the output of ludcmp; b
// (n values) holds the right-hand side on entry, x on return.
void lubksb(const double* a, int n, int np, const int* indx, double* b);

// crout(a, n, det, ld, ierr): a(1..n, 1..n) is replaced by its inverse and
// det receives its determinant. n above 500: the console line
// "*** matrix dimension too large for crout ***", a wait for RETURN,
// ierr = 1. A singular matrix (ludcmp; a pivot of at most n 2^-23 times the
// largest |element| counts as zero, since the input carries single
// precision): ierr = 2. On failure a and det are unchanged; on success ierr
// is left as it was (the caller clears it).
void crout(float* a, int n, float& det, int ld, int& ierr);

}  // namespace tobrik
