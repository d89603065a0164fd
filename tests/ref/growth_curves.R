# Reference values for the growth-curve tests, computed independently with
# R's own fitting routines (R 4.2.2, Debian r-base-core). Run by hand from
# this folder:   Rscript growth_curves.R
# It writes growth_curves.csv; the tests read only the CSV, never R.
#
# Record layout: name,v1,v2,...  (one record a line; fixtures and results).
options(digits = 15)
out <- file("growth_curves.csv", "w")
rec <- function(name, v) writeLines(paste(c(name, format(v, digits = 15, scientific = FALSE, trim = TRUE)), collapse = ","), out)
rd <- function(v) round(v, 4)   # fixtures as 4-decimal values

set.seed(20261217)

# --- negative exponential, codes 1 and 2: a exp(-b t) + k -----------------
t <- 1:80
nexp <- rd(2.385 * exp(-0.0412 * t) + 0.731 + rnorm(80, sd = 0.06))
rec("nexp_y", nexp)
f <- nls(nexp ~ cbind(exp(-b * t), 1), start = list(b = 0.03), algorithm = "plinear")
cf <- coef(f)   # b, .lin1 (a), .lin2 (k)
rec("nexp_bak", c(cf[["b"]], cf[[".lin1"]], cf[[".lin2"]]))

# --- straight line, code 4 -------------------------------------------------
line_y <- rd(1.87 - 0.0063 * (1:45) + rnorm(45, sd = 0.2))
rec("line_y", line_y)
g <- coef(lm(line_y ~ I(1:45)))
rec("line_ab", c(g[[2]], g[[1]]))   # slope, intercept

# --- repeated running median, code -3 ---------------------------------------
med_y <- rd(1 + 0.4 * sin((1:301) / 17) + rnorm(301, sd = 0.3))
rec("med_y", med_y)
rmed <- function(y, k) {
  repeat {
    z <- as.numeric(runmed(y, k, endrule = "constant"))
    if (all(z == y)) return(z)
    y <- z
  }
}
for (k in c(15, 101, 301)) rec(paste0("med_k", k), rmed(med_y, k))

# --- LOWESS, code -4 ----------------------------------------------------------
low_y <- rd(1.2 + 0.5 * cos((1:150) / 23) + rnorm(150, sd = 0.25))
low_y[c(20, 77, 140)] <- low_y[c(20, 77, 140)] + c(2.5, -1.9, 3.1)   # outliers
rec("low_y", low_y)
for (ns in c(30, 150)) rec(paste0("low_ns", ns), lowess(1:150, low_y, f = ns / 150, iter = 2, delta = 0)$y)
low22 <- rd(0.9 + 0.02 * (1:22) + rnorm(22, sd = 0.15))
rec("low22_y", low22)
rec("low22_ns13", lowess(1:22, low22, f = 13 / 22, iter = 2, delta = 0)$y)

# --- super smoother, code -5 --------------------------------------------------
ss_y <- rd(1 + 0.6 * exp(-(1:200) / 40) + 0.3 * sin((1:200) / 9) + rnorm(200, sd = 0.2))
rec("ss_y", ss_y)
for (alpha in c(0, 5, 9)) rec(paste0("ss_alpha", alpha), supsmu(1:200, ss_y, span = "cv", bass = alpha)$y)
ss37 <- rd(1.4 - 0.01 * (1:37) + rnorm(37, sd = 0.2))
rec("ss37_y", ss37)
rec("ss37_fixed", supsmu(1:37, ss37, span = 0.3)$y)
for (n in 2:4) {
  y <- ss37[1:n]
  rec(paste0("ss_line", n), fitted(lm(y ~ I(1:n))))
}

# --- age-dependent spline ------------------------------------------------------
# The documented band system built densely: M c = Q'y with
# M(i,i) = 6 + 4 p_i/3, M(i,i-1) = M(i-1,i) = -4 + p_i/3, M(i,i-2) = M(i-2,i) = 1
# (row i's own p_i), curve = y - Q c.
spline2_dense <- function(y, s) {
  n <- length(y); m <- n - 2
  p <- sapply(s[1:m], function(si) { q <- cos(2 * pi / si); 6 * (q - 1)^2 / (q + 2) })
  M <- matrix(0, m, m)
  for (i in 1:m) {
    M[i, i] <- 6 + 4 * p[i] / 3
    if (i >= 2) { M[i, i - 1] <- -4 + p[i] / 3; M[i - 1, i] <- M[i, i - 1] }
    if (i >= 3) { M[i, i - 2] <- 1; M[i - 2, i] <- 1 }
  }
  b <- y[1:m] - 2 * y[2:(m + 1)] + y[3:n]
  cc <- solve(M, b)
  cz <- c(0, 0, cc, 0, 0)
  qc <- sapply(1:n, function(k) cz[k] - 2 * cz[k + 1] + cz[k + 2])
  y - qc
}
ad_y <- rd(3 * exp(-(1:120) / 25) + 0.8 + 0.2 * sin((1:120) / 6) + rnorm(120, sd = 0.15))
rec("ad_y", ad_y)
rec("ad_ramp20", spline2_dense(ad_y, 20:(20 + 119)))
# constant ramp of 30 years: the ordinary smoothing spline, from smooth.spline
q <- cos(2 * pi / 30); p30 <- 6 * (q - 1)^2 / (q + 2)
ssp <- smooth.spline(1:120, ad_y, all.knots = TRUE, lambda = 1 / (2 * p30 * 119^3))
rec("ad_const30_ss", predict(ssp, 1:120)$y)
rec("ad_const30_dense", spline2_dense(ad_y, rep(30, 120)))

# --- simplex curves: codes 3 (a exp(c t) + k), 7 (Hugershoff), 8 ----------------
t <- 1:150
g3 <- rd(1.9 * exp(-0.027 * t) + 0.55 + rnorm(150, sd = 0.05))
rec("g3_y", g3)
f3 <- nls(g3 ~ a * exp(cc * t) + k, start = list(a = 1.5, cc = -0.02, k = 0.5), algorithm = "port")
rec("g3_sse", sum(resid(f3)^2))
set.seed(99)
h7 <- rd(0.05 * t^1.3 * exp(-0.021 * t) + 0.4 + rnorm(150, sd = 0.04))
rec("h7_y", h7)
f7 <- nls(h7 ~ a * (t + d)^b * exp(cc * (t + d)) + k, start = list(a = 0.05, b = 1.3, cc = -0.02, d = 0.5, k = 0.4),
          algorithm = "port", lower = c(-Inf, -Inf, -Inf, 0, -Inf))
rec("h7_sse", sum(resid(f7)^2))
e8 <- rd(0.09 * t * exp(-0.024 * t) + 0.3 + rnorm(150, sd = 0.01))
rec("e8_y", e8)
f8 <- nls(e8 ~ a * (t + d) * exp(cc * (t + d)) + k, start = list(a = 0.09, cc = -0.02, d = 0.5, k = 0.3),
          algorithm = "port", lower = c(-Inf, -Inf, 0, -Inf))
rec("e8_sse", sum(resid(f8)^2))

# Harder fixtures: a single simplex search from the fixed start vertices
# stops short on most of them (a flat stretch, or the valley of another
# local minimum). Reference: the least nls port sum of squares from several
# starts (d >= 0).
set.seed(20270311)
t <- 1:200
hard <- list(
  h7a = rd(0.004 * t^2.1 * exp(-0.045 * t) + 0.35 + rnorm(200, sd = 0.05)),
  h7b = rd(0.9 - 0.02 * t^0.9 * exp(-0.012 * t) + rnorm(200, sd = 0.03)),
  h7c = rd(1e-3 * t^3.5 * exp(-0.09 * t) + 0.5 + rnorm(200, sd = 0.05)),
  e8a = rd(0.05 * (t + 20) * exp(-0.03 * (t + 20)) + 0.25 + rnorm(200, sd = 0.03)),
  e8b = rd(0.012 * t * exp(-0.008 * t) + 0.2 + rnorm(200, sd = 0.04)),
  g3a = rd(1.1 - 0.8 * exp(-0.035 * t) + rnorm(200, sd = 0.06)),
  g3b = rd(0.6 + 1.5 * exp(-0.006 * t) + rnorm(200, sd = 0.05))
)
least_sse <- function(y, code, starts) {
  best <- Inf
  for (st in starts) {
    f <- tryCatch(switch(as.character(code),
      "3" = nls(y ~ a * exp(cc * t) + k, start = st, algorithm = "port"),
      "7" = nls(y ~ a * (t + d)^b * exp(cc * (t + d)) + k, start = st, algorithm = "port",
                lower = c(-Inf, -Inf, -Inf, 0, -Inf)),
      "8" = nls(y ~ a * (t + d) * exp(cc * (t + d)) + k, start = st, algorithm = "port",
                lower = c(-Inf, -Inf, 0, -Inf))),
      error = function(e) NULL)
    if (!is.null(f)) best <- min(best, sum(resid(f)^2))
  }
  best
}
s7 <- function(a, b, cc, k) lapply(c(0, 5, 30), function(d) list(a = a, b = b, cc = cc, d = d, k = k))
s8 <- function(a, cc, k) lapply(c(0, 5, 20), function(d) list(a = a, cc = cc, d = d, k = k))
refs <- list(h7a = list(7, s7(0.004, 2.1, -0.045, 0.35)), h7b = list(7, s7(-0.02, 0.9, -0.012, 0.9)),
             h7c = list(7, s7(1e-3, 3.5, -0.09, 0.5)), e8a = list(8, s8(0.05, -0.03, 0.25)),
             e8b = list(8, s8(0.012, -0.008, 0.2)), g3a = list(3, list(list(a = -0.8, cc = -0.035, k = 1.1))),
             g3b = list(3, list(list(a = 1.5, cc = -0.006, k = 0.6))))
for (nm in names(refs)) {
  rec(paste0("hard_", nm, "_y"), hard[[nm]])
  rec(paste0("hard_", nm, "_sse"), c(refs[[nm]][[1]], least_sse(hard[[nm]], refs[[nm]][[1]], refs[[nm]][[2]])))
}

# --- sstat summary: fivenum, mean, sd -------------------------------------------
sv <- c(2.385, 0.917, 1.644, 3.021, 0.456, 1.208, 2.771, 1.999, 0.731)
rec("fn_v", sv)
rec("fn_res", c(mean(sv), sd(sv), fivenum(sv)))   # mean, sd, min, lower hinge, median, upper hinge, max

close(out)
