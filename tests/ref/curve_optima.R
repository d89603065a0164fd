# Least-squares optima of the simplex growth curves on real series, found
# independently of the program's simplex: for fixed nonlinear parameters the
# curve is linear in a and k, so the sum of squares is profiled over the
# nonlinear ones (variable projection), evaluated on a dense grid, polished
# with optim (Nelder-Mead, then BFGS) from the twelve best grid points, and
# checked with nls (port, d >= 0) on all parameters.
#
#   Rscript tests/ref/curve_optima.R ../shared/data/rwl > tests/ref/curve_optima.csv
#
# (R 4.2.2, a few minutes.) Models, exactly as the program fits them
# (t = 1..n, the series' positions; y the ring widths in mm as
# single-precision values):
#   code 3: a exp(c t) + k                  (the program keeps the fit only with c < 0)
#   code 7: a (t+d)^b exp(c (t+d)) + k      d >= 0
#   code 8: a (t+d) exp(c (t+d)) + k        d >= 0
# Records (RefData layout, key then values):
#   <file>_<id>_<code>,n,sum y,sse,a,b,c,d,k,sse_inf,edge
# sse (a, b, c, d, k) is the optimum within the search box d <= 1e4,
# |b| <= 20, with the exponent c (t+d) + b ln(t+d) at most 80 in size at its
# peak (the program's single-precision a and curve can hold it); sse_inf is
# the optimum without the exponent bound. edge = 1 where the optimum is not
# attained inside the model's constraints: for code 3 the optimum has c >= 0
# or c -> 0 from below (the curve tends to the straight line, and the
# program falls back to the line where its fit has c >= 0); for codes 7
# and 8 it lies on the search box (the curve tends to a limit shape outside
# the family, such as a pure exponential as d grows or a Gaussian bell as b
# grows) or beyond the exponent bound.
# CI does not run this script: the tests read the committed CSV.
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args)) args[1] else "../shared/data/rwl"
f32 <- function(x) readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4, n = length(x))

# Tucson decade records: id in columns 1-8, year 9-12, ten 6-column values;
# 999 (0.01 mm) ends a series.
read_rwl <- function(path) {
  lines <- sub("\r$", "", readLines(path))
  ids <- character(0); vals <- numeric(0)
  for (l in lines) {
    l <- formatC(l, width = -72)
    id <- trimws(substr(l, 1, 8))
    for (j in 0:9) {
      f <- trimws(substr(l, 13 + 6 * j, 18 + 6 * j))
      if (f == "") next
      v <- as.integer(f)
      if (v == 999 || v == -9999) break
      ids <- c(ids, id); vals <- c(vals, v / 100)
    }
  }
  split(f32(vals), factor(ids, levels = unique(ids)))
}

# Profiled sum of squares for a basis g (a and k by least squares). g is
# formed on the log scale and divided by its largest value, so that the
# linear step stays well conditioned.
prof <- function(lg, y) {
  if (any(!is.finite(lg))) return(1e300)
  g <- exp(lg - max(lg))
  gc <- g - mean(g); yc <- y - mean(y)
  sgg <- sum(gc * gc)
  if (!(sgg > 1e-300)) return(sum(yc * yc))
  sum(yc * yc) - sum(gc * yc)^2 / sgg
}
lin <- function(lg, y) {
  g <- exp(lg - max(lg))
  f <- lm.fit(cbind(g, 1), y)$coefficients
  c(a = f[[1]] * exp(-max(lg)), k = f[[2]])
}

dmax <- 1e4
bmax <- 20
# The program evaluates a exp(c (t+d) + b ln(t+d)) + k in single precision
# with a single-precision a: the largest exponent stays well inside the range
# of exp (exp(88.7) overflows), and so does a, which is about the size of the
# data divided by exp of that exponent.
lgmax <- 80
# Starts polished per series and model.
nstarts <- 12

fit3 <- function(y) {            # code 3: a exp(c t) + k
  t <- seq_along(y)
  h <- function(c) prof(c * t, y)
  grid <- -exp(seq(log(1e-6), log(2), length.out = 200))
  grid <- c(grid, 0, rev(-grid))
  v <- sapply(grid, h)
  best <- list(v = Inf)
  for (i in order(v)[1:5]) {
    lo <- grid[max(1, i - 1)]; hi <- grid[min(length(grid), i + 1)]
    o <- optimize(h, c(lo, hi), tol = 1e-12)
    if (o$objective < best$v) best <- list(v = o$objective, c = o$minimum)
  }
  cc <- best$c
  ak <- lin(cc * t, y)
  # The curve family's closure at c -> 0 is the straight line; an optimum
  # that tends there (or lies at c >= 0) is outside what the program keeps.
  edge <- as.integer(cc >= -1e-5)
  c(sse = best$v, a = ak[["a"]], b = 0, c = cc, d = 0, k = ak[["k"]], edge = edge)
}

# Profiled sums of squares of every column of the exponent matrix LG.
prof_cols <- function(LG, y) {
  m <- apply(LG, 2, max)
  G <- exp(sweep(LG, 2, m))
  gc <- sweep(G, 2, colMeans(G)); yc <- y - mean(y)
  sgg <- colSums(gc * gc); sgy <- colSums(gc * yc)
  v <- sum(yc * yc) - sgy^2 / sgg
  v[!is.finite(v) | !(sgg > 1e-300)] <- 1e300
  list(v = v, m = m)
}

# Dense grid over (b, c, d), then the best starts polished.
grid_bcd <- function(y, free_b) {
  t <- seq_along(y)
  cs <- c(-rev(exp(seq(log(1e-5), log(2), length.out = 45))), exp(seq(log(1e-5), log(0.5), length.out = 35)))
  ds <- c(0, 0.5, 1, 2, 4, 7, 12, 20, 35, 60, 100, 170, 300, 500, 800, 1300, 2200, 3500, 6000, 9900)
  bs <- if (free_b) c(seq(-6, -1, by = 0.5), seq(-0.8, 0.8, by = 0.2), seq(1, 19.5, by = 0.5)) else 1
  out <- NULL
  for (d in ds) {
    L <- log(t + d)
    for (b in bs) {
      LG <- outer(b * L, rep(1, length(cs))) + outer(t + d, cs)
      r <- prof_cols(LG, y)
      out <- rbind(out, data.frame(b = b, c = cs, d = d, v = r$v, m = r$m))
    }
  }
  out
}

fit_bcd <- function(y, free_b, lgmax, G) {  # codes 7 (free_b) and 8 (b = 1)
  t <- seq_along(y)
  lgf <- function(b, c, d) b * log(t + d) + c * (t + d)
  h <- function(p) {
    b <- if (free_b) p[1] else 1
    c <- p[length(p) - 1]; d <- p[length(p)]
    if (d < 0 || d > dmax || abs(b) > bmax) return(1e300)
    lg <- lgf(b, c, d)
    if (abs(max(lg)) > lgmax) return(1e300)
    prof(lg, y)
  }
  G <- G[abs(G$m) <= lgmax, ]
  starts <- G[order(G$v)[1:nstarts], ]
  best <- list(v = Inf)
  for (i in seq_len(nrow(starts))) {
    p0 <- if (free_b) unlist(starts[i, 1:3]) else unlist(starts[i, 2:3])
    # Nelder-Mead on d = s^2, twice, then BFGS on the same
    hs <- function(q) { p <- q; p[length(p)] <- q[length(q)]^2; h(p) }
    q0 <- p0; q0[length(q0)] <- sqrt(p0[length(p0)])
    o2 <- optim(q0, hs, control = list(reltol = 1e-14, maxit = 20000))
    o2 <- optim(o2$par, hs, control = list(reltol = 1e-14, maxit = 20000))
    o3 <- tryCatch(optim(o2$par, hs, method = "BFGS", control = list(reltol = 1e-15, maxit = 2000)),
                   error = function(e) o2)
    if (o3$value > o2$value) o3 <- o2
    p2 <- o3$par; p2[length(p2)] <- p2[length(p2)]^2
    if (o3$value < best$v) best <- list(v = o3$value, p = p2)
  }
  p <- best$p
  b <- if (free_b) p[1] else 1
  c <- p[length(p) - 1]; d <- p[length(p)]
  ak <- lin(lgf(b, c, d), y)
  # Check on all parameters with nls (port, d >= 0) from the profiled optimum.
  dd <- data.frame(t = t, y = y)
  st <- if (free_b) list(a = ak[["a"]], b = b, c = c, d = d, k = ak[["k"]]) else list(a = ak[["a"]], c = c, d = d, k = ak[["k"]])
  fm <- if (free_b) y ~ a * (t + d)^b * exp(c * (t + d)) + k else y ~ a * (t + d) * exp(c * (t + d)) + k
  lo <- if (free_b) c(-Inf, -Inf, -Inf, 0, -Inf) else c(-Inf, -Inf, 0, -Inf)
  n1 <- tryCatch(nls(fm, dd, start = st, algorithm = "port", lower = lo), error = function(e) NULL)
  sse <- best$v
  if (!is.null(n1)) {
    s1 <- sum(resid(n1)^2)
    cf <- coef(n1)
    bn <- if (free_b) cf[["b"]] else 1
    if (is.finite(s1) && s1 < sse && cf[["d"]] <= dmax && abs(bn) <= bmax &&
        abs(max(lgf(bn, cf[["c"]], cf[["d"]]))) <= lgmax) {
      sse <- s1; ak <- c(a = cf[["a"]], k = cf[["k"]]); c <- cf[["c"]]; d <- cf[["d"]]; b <- bn
    }
  }
  lg <- max(lgf(b, c, d))
  edge <- as.integer(d > 0.99 * dmax || abs(b) > 0.99 * bmax || abs(lg) > 0.99 * lgmax)
  c(sse = sse, a = ak[["a"]], b = b, c = c, d = d, k = ak[["k"]], edge = edge)
}

jobs <- list(list("ca533", c(3, 7, 8)), list("nc004", c(3, 7, 8)))
for (job in jobs) {
  series <- read_rwl(file.path(dir, paste0(job[[1]], ".rwl")))
  for (id in names(series)) {
    y <- series[[id]]
    for (code in job[[2]]) {
      if (code == 3) {
        r <- fit3(y)
        v <- c(length(y), sum(y), r[1:6], r[["sse"]], r[["edge"]])
      } else {
        G <- grid_bcd(y, code == 7)
        r <- fit_bcd(y, code == 7, lgmax, G)
        w <- fit_bcd(y, code == 7, Inf, G)
        edge <- as.integer(r[["edge"]] == 1 || w[["edge"]] == 1 || w[["sse"]] < r[["sse"]] * (1 - 1e-4))
        v <- c(length(y), sum(y), r[1:6], min(w[["sse"]], r[["sse"]]), edge)
      }
      cat(paste0(job[[1]], "_", id, "_", code), paste(trimws(formatC(v, digits = 15, format = "g")), collapse = ","),
          sep = ",")
      cat("\n")
    }
  }
}
