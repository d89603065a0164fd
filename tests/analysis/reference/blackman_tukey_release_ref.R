# Reference values for the power spectra and the release detection tests.
# Run from this folder: Rscript blackman_tukey_release_ref.R
# Writes blackman_tukey_ref.csv and release_ref.csv. Needs R with zoo (r-cran-zoo).
#
# Spectra: Blackman-Tukey estimate from R's own autocovariances (divisor n),
# rescaled to divisor n - k, the cosine sum with pi taken as 3.1415927 and
# Hamming weights 0.23 0.54 0.23 (0.54 0.46 at the ends).
# Release detection: running means by stats::filter, their standard
# deviations by zoo::rollapply, growth changes and the peak rule written out
# here on their own.
suppressMessages(library(zoo))

pif <- 3.1415927
bt <- function(x) {
  n <- length(x); m <- n %/% 3
  a <- acf(x, lag.max = m, type = "covariance", demean = TRUE, plot = FALSE)$acf[, 1, 1]
  C <- a * n / (n - 0:m)
  R <- sapply(0:m, function(i) {
    k <- 1:(m - 1)
    (2 / pif) * (C[1] / 2 + sum(C[k + 1] * cos(pif * k * i / m)) + C[m + 1] / 2 * cos(pif * i))
  })
  S <- numeric(m + 1)
  S[1] <- 0.54 * R[1] + 0.46 * R[2]
  for (i in 2:m) S[i] <- 0.23 * R[i - 1] + 0.54 * R[i] + 0.23 * R[i + 1]
  S[m + 1] <- 0.46 * R[m] + 0.54 * R[m + 1]
  data.frame(i = 0:m, f = (0:m) / (2 * m), S = S)
}

# Inputs, rounded to 4 decimals so that both sides read the same numbers.
t40 <- 1:40
wavy <- round(1 + 0.35 * sin(0.61 * t40) + 0.2 * cos(1.7 * t40 + 0.3) + 0.05 * ((t40 * 37) %% 11) / 11, 4)
t10 <- 1:10
ten <- round(0.8 + 0.1 * t10 + 0.3 * ((t10 * 7) %% 5) / 5, 4)
yrs <- 1801:2000
step <- ifelse(yrs <= 1860, 1.00, ifelse(yrs <= 1920, 2.00, ifelse(yrs <= 1960, 2.20, 1.10)))
set.seed(20261217)
noise <- round(1 + 0.25 * rnorm(600), 4)

cases <- list(wavy = wavy, nine = ten[1:9], ten = ten, step = step, noise = noise)
out <- do.call(rbind, lapply(names(cases), function(nm) {
  x <- cases[[nm]]
  s <- bt(x)
  rbind(data.frame(case = nm, kind = "x", i = seq_along(x) - 1, value = x),
        data.frame(case = nm, kind = "f", i = s$i, value = s$f),
        data.frame(case = nm, kind = "S", i = s$i, value = s$S))
}))
write.csv(out, "blackman_tukey_ref.csv", row.names = FALSE, quote = FALSE)

# Release detection of one series of 120 ring widths from 1901.
release <- function(x, first, w, pct, kse, method) {
  n <- length(x)
  M <- as.numeric(stats::filter(x, rep(1 / w, w), sides = 1))[w:n]  # M(k) = mean x(k..k+w-1)
  sdv <- zoo::rollapply(x, w, sd)
  se <- sdv / sqrt(w)
  ng <- n - 2 * w + 1
  g <- (M[(1:ng) + w] - M[1:ng]) / M[1:ng]
  mb <- M[1:ng] + 0.01; seb <- se[1:ng]; ma <- M[(1:ng) + w] + 0.005; sea <- se[(1:ng) + w]
  y0 <- first + w - 1
  years <- c(); last <- NA
  for (t in 3:(ng - 2)) {
    if (method == 3 && !(ma[t] - kse * sea[t] > mb[t] + kse * seb[t])) next
    if (!(g[t] > pct / 100 && g[t - 1] > g[t - 2] && g[t] > g[t - 1] && g[t] >= g[t + 1])) next
    y <- y0 + t - 1
    if (!is.na(last) && !(y - last - 1 > w)) next
    years <- c(years, y); last <- y
  }
  list(M = M, se = se, g = g, years = years)
}
set.seed(4711)
t120 <- 1:120
rw <- round(1.2 + 0.4 * sin(t120 / 9) + 0.9 * (t120 > 50) - 0.6 * (t120 > 85) + 0.15 * rnorm(120), 2)
r2 <- release(rw, 1901, 10, 25, 2, 2)
r3 <- release(rw, 1901, 10, 25, 1, 3)
rel <- rbind(data.frame(kind = "x", i = seq_along(rw) - 1, value = rw),
             data.frame(kind = "M", i = seq_along(r2$M) - 1, value = r2$M),
             data.frame(kind = "se", i = seq_along(r2$se) - 1, value = r2$se),
             data.frame(kind = "g", i = seq_along(r2$g) - 1, value = r2$g),
             data.frame(kind = "years2", i = seq_along(r2$years) - 1, value = r2$years),
             data.frame(kind = "years3", i = seq_along(r3$years) - 1, value = r3$years))
rel <- cbind(data.frame(case = "rw"), rel)
write.csv(rel, "release_ref.csv", row.names = FALSE, quote = FALSE)
