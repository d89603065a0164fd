// The eigen solver and the rotation of the principal-component analysis:
// `htdql` (all eigenvalues and eigenvectors of a symmetric matrix, largest
// first), `gmas` (sign of each loading column) and `varimax` (Kaiser's
// varimax rotation of a set of loadings).
//
// Matrices are stored by columns: element (i, j) of a matrix with leading
// dimension ld is p[(i-1) + (j-1) ld]; the descriptions below are 1-based,
// the code 0-based. Single precision throughout, as documented.
#pragma once

namespace tobrik {

// Limit of QL iterations per eigenvalue.
constexpr int htdql_max_iter = 30;

// htdql(n, ld, d, e, z): eigenvalues d(1..n), largest first, and unit
// eigenvectors z(., j) in the order of d, of the symmetric n x n matrix in z
// (its lower triangle and diagonal are read; the upper triangle is
// overwritten). Method: Householder reduction to tridiagonal form with
// accumulated transformations (tred2) and the QL algorithm with implicit
// shifts (tql2), after Martin, Reinsch and Wilkinson, and Bowdler, Martin,
// Reinsch and Wilkinson, Handbook for Automatic Computation vol. II
// (Linear Algebra), contributions II/2 and II/3; tolerance 2^-100 in the
// reduction, macheps 2^-24 in the splitting test. The eigenpairs are then
// sorted descending by selection (an equal value moves the choice to the
// later index). e (n values) is work.
// Returns 0, or 1 when one eigenvalue needed more than `max_iter` QL
// iterations: then the console line
//   "0>>sbr htdql: eigenvector computation terminated after 30 iterations"
// is written, n is set to 0 and d, e, z hold partial results.
// `workers` threads apply the QL rotations to row blocks of z (0: one per
// CPU the process may use); the result does not depend on their number.
int htdql(int& n, int ld, float* d, float* e, float* z, int max_iter = htdql_max_iter,
          int workers = 0);

// gmas(a, nrow, ncol, ld, isign): for each column j, when the sum of squares
// of its negative elements exceeds that of its non-negative ones, the column
// is negated and isign(j) = -1; otherwise isign(j) = +1 (a tie keeps it).
void gmas(float* a, int nrow, int ncol, int ld, int* isign);

// Code returned by varimax when the criterion has not settled by its 30th
// evaluation.
constexpr int varimax_not_converged = 66;

// varimax(a, nv, nf, b, t, var, h, ld): Kaiser's varimax rotation of the
// loadings a (nv variables by nf factors) with Kaiser normalization and
// planar rotations of all factor pairs. b receives the rotated loadings,
// t (nf x nf) the rotation, var(j) the sum of squared rotated loadings of
// factor j over nv, h(i) the square root of the communality of variable i.
// A sweep stops the rotation when the criterion V rose by no more than
// 0.001 of its previous value for the second time in the call, or after P
// consecutive pairs with no rotation (|num| + |den| <= 1e-4 or
// |phi| < 0.25e-4), P = nf(nf-1)/2. A variable whose loadings are all 0
// (h = 0) stays 0 and does not enter the normalization.
// Returns 0, or varimax_not_converged when a 30th criterion evaluation
// would be needed (b, t, var and h then hold the rotation reached).
// `max_eval` lowers the limit of criterion evaluations (tests).
constexpr int varimax_max_eval = 30;
int varimax(const float* a, int nv, int nf, float* b, float* t, float* var, float* h, int ld,
            int max_eval = varimax_max_eval);

}  // namespace tobrik
