# Independent references for the series transformation, the detrending
# indices and the chronology power transform. Run by hand:
#   Rscript make_transform_refs.R > transform_refs.txt
# The tests hold the printed numbers; CI does not need R.
options(digits = 9)
A <- c(2.385, 1.912, 2.744, 1.503, 3.108, 2.216, 1.687, 2.951, 1.344, 2.572,
       1.998, 3.377, 1.265, 2.089, 2.803, 1.731, 2.460, 1.588, 3.019, 2.147)

pairs <- function(x, mode) {
  n <- length(x)
  lev <- if (mode == 1) (x[-n] + x[-1]) / 2 else x[-1]
  spr <- abs(x[-1] - x[-n])
  keep <- lev > 0 & spr > 0
  list(lev = log(lev[keep]), spr = log(spr[keep]))
}
relation <- function(x, mode) {
  p <- pairs(x, mode)
  b <- unname(coef(lm(p$spr ~ p$lev))[2])
  list(r = cor(p$lev, p$spr), b = b)
}
power <- function(b) { p <- 1 - b; if (p < 0.05) p <- 0; if (p > 1) p <- 1; p }
mapback <- function(v, x) (v - min(v)) * (max(x) - min(x)) / (max(v) - min(v)) + min(x)

for (T in 1:5) {
  mode <- if (T == 4) 2 else 1
  r1 <- relation(A, mode)
  p <- power(r1$b)
  v <- switch(T, log(A), log(A + 1/6), asinh(A),
              if (p == 0) log(A) else pmax(A, 0.01)^p,
              if (p == 0) log(A) else pmax(A, 0.01)^p)
  z <- mapback(v, A)
  r2 <- relation(z, mode)
  cat(sprintf("T=%d corr1=%.7f b1=%.7f p=%.7f corr2=%.7f one_minus_b2=%.7f\n",
              T, r1$r, r1$b, p, r2$r, 1 - r2$b))
  cat(sprintf("T=%d z:", T), sprintf("%.6f", z), "\n")
}

# Detrending by a least-squares line: ratios and rescaled differences.
B <- c(3.214, 2.987, 3.105, 2.801, 2.655, 2.902, 2.433, 2.518, 2.276, 2.390,
       2.104, 2.231, 1.987, 2.045, 1.876, 1.932, 1.754, 1.811, 1.689, 1.602)
t <- seq_along(B)
fit <- lm(B ~ t)
g <- fitted(fit)
r <- B / g
d <- B - g
dd <- (d - mean(d)) / sd(d) * sd(r) + mean(r)
cat("line slope intercept:", sprintf("%.7f", coef(fit)[2]), sprintf("%.7f", coef(fit)[1]), "\n")
cat("ratios:", sprintf("%.6f", r), "\n")
cat("differences:", sprintf("%.6f", dd), "\n")

# The chronology power transform, pass by pass.
skew1 <- function(x) {   # corrected skewness of the masked moments
  L <- length(x); s <- sd(x); d <- x - mean(x)
  sum(d^3) / (L * s^3) * sqrt(L * (L - 1)) / (L - 2) * (1 + 8.5 / L)
}
C <- c(4.779, 1.764, 6.360, 4.121, 3.014, 9.229, 3.400, 5.626, 1.107, 4.343,
       7.431, 2.477, 5.235, 3.787, 10.433, 2.079, 4.911, 2.849, 6.885, 1.474,
       4.545, 6.121, 3.204, 8.306, 3.580, 5.485, 2.238, 4.268, 9.935, 2.631)
depth <- rep(1, length(C)); depth[c(3, 17)] <- 0
use <- depth > 0
x <- C
m0 <- mean(C[use]); s0 <- sd(C[use]); g <- skew1(C[use])
cat(sprintf("start mean=%.7f sd=%.7f skew=%.7f\n", m0, s0, g))
best <- C; smallest <- abs(g); improved <- FALSE; p <- 1
for (pass in 1:10) {
  n <- length(x)
  ok <- use[-n] & use[-1] & x[-1] > 0 & abs(x[-1] - x[-n]) > 0
  lev <- log(x[-1][ok]); spr <- log(abs(x[-1] - x[-n])[ok])
  b <- unname(coef(lm(spr ~ lev))[2])
  if ((g < 0 && b < 0) || (g > 0 && b > 0)) p <- 1 - b
  else if ((g < 0 && b > 0) || (g > 0 && b < 0)) p <- 1 + b
  if (p <= 0) break
  x[use] <- pmax(x[use], 0)^p
  g <- skew1(x[use])
  cat(sprintf("pass %d b=%.7f p=%.7f skew=%.7f\n", pass, b, p, g))
  if (abs(g) < smallest) { smallest <- abs(g); improved <- TRUE; best <- x }
}
out <- C
if (improved) out[use] <- (best[use] - mean(best[use])) / sd(best[use]) * s0 + m0
cat("symmetry:", sprintf("%.6f", out), "\n")
