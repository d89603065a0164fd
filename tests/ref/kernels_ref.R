# Independent reference values for the statistical kernels (Parts 1.106,
# 1.108, 1.109, 1.110, 5.105), computed with R in double precision.
#
#   Rscript tests/ref/kernels_ref.R > tests/ref/kernels_ref.csv
#
# Needs r-base-core and r-cran-robustbase (Debian). CI does not run this
# script: the tests read the committed CSV. Every line is
#   key,value,value,...
# Inputs ("<name>.x", "<name>.mask", "<name>.w") are rounded to single
# precision first, so R computes on exactly the values the C++ tests read.
suppressMessages(library(robustbase))
set.seed(20261217)

f32 <- function(x) readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4, n = length(x))
out <- function(key, v, digits = 17) {
  cat(key, paste(sprintf(paste0("%.", digits, "g"), v), collapse = ","), sep = ",")
  cat("\n")
}
input <- function(key, v) out(key, v, 9)

# ---------------------------------------------------------------- moments
# moment: Part 1.108 steps 1-8 written out in R (double precision).
moment_ref <- function(x) {
  n <- length(x); m <- mean(x); d <- x - m
  v <- sum(d^2) / (n - 1); s <- sqrt(v)
  pm <- (x[-n] + x[-1]) / 2
  sens <- sum(ifelse(pm > 0, abs(diff(x)) / pm, 0)) / (n - 1)
  sk <- sum(d^3) / (n * s^3) * sqrt(n * (n - 1)) / (n - 2) * (1 + 8.5 / n)
  ku <- sum(d^4) / (n * s^4) * n^2 * (n + 1) / ((n - 1) * (n - 2) * (n - 3))
  ac1 <- sum(d[-n] * d[-1]) / sum(d^2)
  c(m, mean(abs(d)), s, v, sk, ku, sens, ac1)
}
# moment1: the valid positions only; pairs are adjacent valid positions.
moment1_ref <- function(x, mask) {
  ok <- mask > 0; xv <- x[ok]; c <- length(xv); m <- mean(xv); d <- xv - m
  v <- sum(d^2) / (c - 1); s <- sqrt(v)
  n <- length(x); pair <- ok[-n] & ok[-1]
  a <- x[-n][pair]; b <- x[-1][pair]; pm <- (a + b) / 2
  sens <- sum(ifelse(pm > 0, abs(b - a) / pm, 0)) / sum(pair)
  sk <- sum(d^3) / (c * s^3) * sqrt(c * (c - 1)) / (c - 2) * (1 + 8.5 / c)
  ku <- sum(d^4) / (c * s^4) * c^2 * (c + 1) / ((c - 1) * (c - 2) * (c - 3))
  sp <- sqrt(sum(d^2) / c)
  ac1 <- sum(((a - m) / sp) * ((b - m) / sp)) / sum(pair)
  c(m, mean(abs(d)), s, v, sk, ku, sens, ac1)
}

# Ring-width-like series: lognormal AR(1) around 1.2 mm.
s1 <- f32(round(1.2 * exp(as.vector(arima.sim(list(ar = 0.6), 80, sd = 0.25))), 3))
s2 <- f32(round(0.5 * s1 + runif(80, 0, 0.8), 3))
mask1 <- rep(1L, 80); mask1[c(1:3, 17, 30:34, 52, 54, 80)] <- 0L
input("s1.x", s1); input("s2.x", s2); input("m1.mask", mask1)
out("s1.moment", moment_ref(s1))
out("s1.moment1", moment1_ref(s1, mask1))
n1 <- f32(round(rnorm(200, 10, 2), 4))
input("n1.x", n1)
out("n1.moment", moment_ref(n1))

# Five-number summaries: R's fivenum gives Tukey's hinges.
for (n in c(1:12, 25, 101)) {
  x <- f32(round(rnorm(n), 4))
  input(sprintf("f%d.x", n), x)
  out(sprintf("f%d.fivenum", n), fivenum(x))
}

# ------------------------------------------------------------ correlation
fit <- lm(s2 ~ s1)
out("s1s2.pearsn", c(cor(s1, s2), coef(fit)[1], coef(fit)[2]))
ok <- mask1 > 0
fit1 <- lm(s2[ok] ~ s1[ok])
out("s1s2.pearsn1", c(cor(s1[ok], s2[ok]), coef(fit1)[1], coef(fit1)[2]))

# Biweight: Part 1.109 steps 7-11 written out in R (double precision).
biwgt_ref <- function(x, c = 7.5) {
  x <- sort(x); n <- length(x)
  M <- median(x); h <- (n + 1) %/% 2
  w <- sort(abs(x - M)); D <- 0.5 * (w[n - h + 1] + w[h])
  cd <- c * D; t <- M
  for (k in 1:4) {
    u <- (x - t) / cd; i <- abs(u) < 1
    wt <- ifelse(i, (1 - u^2)^2, 0)
    s <- n / sqrt(n - 1) * sqrt(sum(((x - t)^2 * (1 - u^2)^4)[i])) /
      abs(sum(((1 - u^2) * (1 - 5 * u^2))[i]))
    t <- t + sum((wt * (x - t))[i]) / sum(wt[i])
  }
  c(t, s, s / sqrt(n), var(x) / s^2, wt)
}
bw <- list(
  b1 = c(runif(20, 0.9, 1.1), 50),
  b2 = rnorm(12, 1, 0.1),
  b3 = 1 + 0.2 * rt(50, 3),
  b4 = c(0.8, 1.3, 0.95, 1.02, 1.1, 0.7),
  b5 = exp(rnorm(300, 0, 0.3)))
for (nm in names(bw)) {
  x <- f32(round(bw[[nm]], 4))
  input(paste0(nm, ".x"), x)
  out(paste0(nm, ".biwgt"), biwgt_ref(x))
}

# --------------------------------------------------- autocorrelation, Burg
# acf and pacf of R (divisor N at every lag, Durbin-Levinson partials) and
# the Bartlett limits; Burg coefficients at fixed orders by ar.burg with
# var.method = 1 (P_k = P_(k-1) (1 - phi_kk^2), P_0 = sum x^2 / N), and the
# AICc order rule of Part 1.110 coded here on those P_k.
ser <- list(
  a1 = 5 + as.vector(arima.sim(list(ar = c(0.6, -0.3)), 300)),
  a2 = 1 + as.vector(arima.sim(list(ar = 0.5), 60, sd = 0.2)),
  a3 = 1 + rnorm(40, 0, 0.15),
  a4 = 1 + as.vector(arima.sim(list(ar = c(0.3, 0.25)), 120, sd = 0.1)),
  a5 = 1 + as.vector(arima.sim(list(ar = c(0.5, 0, 0, 0, 0, 0.3)), 400, sd = 0.1)))
for (nm in names(ser)) {
  x <- f32(round(ser[[nm]], 4)); n <- length(x)
  input(paste0(nm, ".x"), x)
  r <- acf(x, lag.max = 11, plot = FALSE, demean = TRUE)$acf[2:12]
  out(paste0(nm, ".acf"), r)
  out(paste0(nm, ".pacf"), pacf(x, lag.max = 11, plot = FALSE)$acf[1:11])
  out(paste0(nm, ".band"), 2 * sqrt(1 + 2 * c(0, cumsum(r[1:10]^2))) / sqrt(n))
  xc <- x - mean(x)
  P <- sum(xc^2) / n
  for (p in 1:11) {
    f <- ar.burg(x, aic = FALSE, order.max = p, demean = TRUE, var.method = 1)
    out(sprintf("%s.burg%d", nm, p), f$ar)
    P <- c(P, f$var.pred)
  }
  out(paste0(nm, ".P"), P)  # P_0 .. P_11
  A0 <- n * log(P[1]) + 2
  aicc <- function(k) n * log(P[k + 1]) + 2 * (k + 1) + 2 * (k + 1) * (k + 2) / (n - k - 2)
  for (mmax in 1:11) {
    ord <- mmax - 1; pm <- 1 - P[mmax + 1] / P[1]
    if (mmax >= 2) for (k in 2:mmax) {
      if (aicc(k) > aicc(k - 1)) {
        ord <- k - 1; pm <- 1 - P[k + 1] / P[1]
        if (aicc(k - 1) > A0) { ord <- 0; pm <- 0 }
        break
      }
    }
    # the margin of every comparison made, to judge float decisions
    marg <- if (mmax >= 2) min(abs(sapply(2:mmax, function(k) aicc(k) - aicc(k - 1)))) else Inf
    out(sprintf("%s.sel%d", nm, mmax), c(ord, pm, marg, abs(aicc(max(ord, 1)) - A0)))
  }
}

# ---------------------------------------------------------------- splines
# smooth.spline with a knot at every point and lambda = 1 / (2 p (n-1)^3)
# (x scaled to [0, 1] by R) fits the criterion of `spline`; a dense solve
# of the documented band system gives the same curve to rounding.
dense <- function(y, s, p, k1, k2) {
  n <- length(y); m <- n - 2
  Q <- matrix(0, n, m); for (j in 1:m) Q[j:(j + 2), j] <- c(1, -2, 1)
  R <- matrix(0, m, m)
  for (i in 1:m) { R[i, i] <- k2; if (i > 1) { R[i, i - 1] <- k1; R[i - 1, i] <- k1 } }
  cc <- solve(t(Q) %*% diag(s) %*% Q + p * R, t(Q) %*% y)
  as.vector(y - s * (Q %*% cc))
}
ppar <- function(two.pi, period) { w <- two.pi / period; 6 * (cos(w) - 1)^2 / (cos(w) + 2) }
sp <- list(
  sp1 = 2 * exp(-(1:150) / 60) + 0.5 + rnorm(150, 0, 0.15),
  sp2 = 1 + 0.3 * sin((1:30) / 3) + rnorm(30, 0, 0.05),
  sp3 = cumsum(rnorm(400, 0, 0.1)) + 3)
for (nm in names(sp)) {
  y <- f32(round(sp[[nm]], 4)); n <- length(y); t <- 1:n
  input(paste0(nm, ".x"), y)
  for (period in c(10, 20, 67)) {
    p <- ppar(2 * 3.1415926535897936, period)
    out(sprintf("%s.p%d", nm, period), p)
    f <- smooth.spline(t, y, all.knots = TRUE, lambda = 1 / (2 * p * (n - 1)^3))
    out(sprintf("%s.ss%d", nm, period), f$y)
    out(sprintf("%s.dense%d", nm, period), dense(y, rep(1, n), p, 0.33333333333333, 1.33333333333333))
  }
  # Weighted (spl2w): weight 1 for a value, 999 for a "missing" one (its
  # value replaced by a wild one), squared on the diagonal.
  w <- rep(1, n); miss <- seq(5, n - 5, by = 7); w[miss] <- 999
  yw <- y; yw[miss] <- f32(-9.99)
  input(paste0(nm, ".wy"), yw); input(paste0(nm, ".w"), w)
  p <- ppar(6.2831853076, 20)
  out(paste0(nm, ".wdense20"), dense(yw, w^2, p, 0.3333333333, 1.3333333333))
}

# --------------------------------------------------------------------- Qn
# robustbase::Qn.old: the Croux-Rousseeuw algorithm with the factor 2.2219
# and the small-sample factors of Part 5.105.
qs <- list()
for (n in 2:12) qs[[sprintf("q%d", n)]] <- rnorm(n)
qs$q25 <- rnorm(25); qs$q100 <- rnorm(100, 5, 3); qs$q501 <- rt(501, 2)
qs$q1000 <- rnorm(1000); qs$q5000 <- rnorm(5000, 1, 0.2)
qs$qties <- c(rep(1, 6), 2, 3, 5, 8, 13)
qs$qties2 <- round(rnorm(60), 1)
for (nm in names(qs)) {
  x <- f32(round(qs[[nm]], 4))
  input(paste0(nm, ".x"), x)
  out(paste0(nm, ".qn"), Qn.old(x))
}
