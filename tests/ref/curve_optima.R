# Least-squares optima of the simplex growth curves on every series of the
# published files, found independently of the program: for fixed nonlinear
# parameters the curve is linear in a and k, so the sum of squares is profiled
# over the nonlinear ones (variable projection), evaluated on a dense grid
# (pith offsets on a logarithmic scale up to 1e6 years; a cell beyond the
# exponent bound below stands for the shape on the bound), polished with
# optim (Nelder-Mead, restarted until it gains nothing, then BFGS, in three
# coordinate systems) from the best local minima of the grid, on the
# exponent bound as well where the optimum lies against it, and checked with
# nls (port, d >= 0) on all parameters; searches on the bound start from
# its best grid points too; for code 8 also the least sum of squares as a
# function of d alone.
#
#   Rscript tests/ref/curve_optima.R ../shared/data/rwl 8 > tests/ref/curve_optima.csv
#
# A fourth argument, a comma-separated list of keys, writes those rows alone
# (the rows of the spikes, 33 of them, took 21 minutes of processor time).
#
# (R 4.2.2; the second argument is the number of processes, an optional third
# a comma-separated list of files to do alone; about three hours of processor
# time, 25 minutes on 8 processes.)
#
# Models, exactly as the program fits them (t = 1..n, the series' positions;
# y the values of the series as single-precision numbers, as the program
# reads them):
#   code 3: a exp(c t) + k                  (the program keeps the fit only with c < 0)
#   code 7: a (t+d)^b exp(c (t+d)) + k      d >= 0
#   code 8: a (t+d) exp(c (t+d)) + k        d >= 0
# The program holds a, b, c, d, k and the curve in single precision, so a
# curve is representable when its exponent E = c (t+d) + b ln(t+d) stays
# within 80 in size at its largest over the series (a, about the data over
# exp(E), then stays far inside the single-precision range).
# Records (RefData layout, key then values), the key being the file, the
# series' position in it (from 1) and the code:
#   <file>_<position>_<code>,n,sum y,sse,a,b,c,d,k,emax,hold,sse_free,edge
#   sse, a..k   the optimum over the representable curves (|emax| <= 80),
#               d <= 1e6 and |b| <= 200; emax its largest exponent
#   hold        the sum of squares of the difference between that optimum
#               and its single-precision form as the program evaluates it
#               (b, c, d rounded to single precision, the exponent, exp and
#               curve in single precision, a and k the best single-precision
#               values for those exponentials), over sse: large where single
#               precision cannot hold the optimum (a curve that is the small
#               difference of two large terms, near a limit shape such as a
#               parabola as d grows)
#   sse_free    the optimum without the exponent bound (below sse where the
#               least-squares curve lies beyond single precision, such as a
#               Hugershoff curve tending to a Gaussian bell as b grows)
#   (codes 7 and 8 are growth curves: where the least-squares curve over
#   the representable ones is a spike, flat at k but in a few rings, whose
#   departure from k, a g with g = exp(E), spreads over fewer than
#   min(10, n/2) rings, counted as (sum g)^2 / sum g^2, the row is the
#   optimum over the curves that spread over at least that many, searched
#   anew with the narrower shapes left out and along that least spread)
#   edge        1 where the optimum is not attained inside the family: for
#               code 3 it has c >= 0 or c -> 0 from below (the curve tends to
#               the straight line; the program falls back to the line where
#               its fit has c >= 0); for codes 7 and 8 it lies on the limits
#               of d or b (the curve tends to a limit shape outside the family)
# CI does not run this script: the tests read the committed CSV.
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args) >= 1) args[1] else "../shared/data/rwl"
cores <- if (length(args) >= 2) as.integer(args[2]) else 1L
files <- c("ca533", "nc004", "co021", "nm580", "cana209", "viet001", "wa082", "cana326_error", "wwr")
if (length(args) >= 3 && nzchar(args[3])) files <- strsplit(args[3], ",")[[1]]
# A fourth argument: the keys (<file>_<position>_<code>) of the rows to write.
only_keys <- if (length(args) >= 4) strsplit(args[4], ",")[[1]] else character(0)
# Set while the search admits growth curves alone.
growth <- FALSE
f32 <- function(x) readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4, n = length(x))

# Tucson decade records: id in columns 1-8, year 9-12, up to ten 6-column
# values (on a series' later lines no more than the years left in the line's
# decade); 999 ends a series
# in 0.01 mm, -9999 in 0.001 mm. Lines whose year field is no number are
# header lines. A line of a series that has already ended, inside another
# series, continues the series in hand (mislabelled lines).
read_rwl <- function(path) {
  lines <- sub("\r$", "", readLines(path, warn = FALSE))
  out <- list(); ended <- character(0)
  cur <- NULL; vals <- integer(0)
  for (l in lines) {
    if (!nzchar(trimws(l))) next
    l <- formatC(l, width = -72)
    yr <- suppressWarnings(as.integer(substr(l, 9, 12)))
    if (is.na(yr)) next
    id <- trimws(substr(l, 1, 8))
    if (!is.null(cur) && id != cur && !(id %in% ended)) stop("unexpected ", id, " in ", cur)
    # A series' first line may hold more values than years left in its
    # decade: its first year is then taken earlier, so that its values end
    # where the next decade begins. Later lines hold at most those years.
    room <- if (is.null(cur)) 10 else 10 - yr %% 10
    if (is.null(cur)) { cur <- id; vals <- integer(0) }
    for (j in 0:9) {
      f <- trimws(substr(l, 13 + 6 * j, 18 + 6 * j))
      if (f == "") next
      v <- as.integer(f)
      if (v == 999 || v == -9999) {
        out[[length(out) + 1]] <- list(id = cur, y = f32(vals / if (v == 999) 100 else 1000))
        ended <- c(ended, cur); cur <- NULL
        break
      }
      if (j < room) vals <- c(vals, v)
    }
  }
  out
}

dmax <- 1e6
bmax <- 200
lgmax <- 80
spread_min <- 10
# The spread of the departure from the level of an exponent vector, in
# rings, and the least a growth curve of n rings has.
spread_of <- function(E) { g <- exp(E - max(E)); sum(g)^2 / sum(g * g) }
need_of <- function(n) min(spread_min, n / 2)
# A shape a growth fit may not take.
narrow <- function(E) growth && spread_of(E) < need_of(length(E)) * (1 - 1e-9)

# Profiled sum of squares of an exponent vector E (a and k by least squares);
# exp(E) is divided by its largest value, so that the linear step stays well
# conditioned.
prof <- function(E, y) {
  if (any(!is.finite(E))) return(1e300)
  g <- exp(E - max(E))
  gc <- g - mean(g); yc <- y - mean(y)
  sgg <- sum(gc * gc)
  if (!(sgg > 1e-300)) return(sum(yc * yc))
  sum(yc * yc) - sum(gc * yc)^2 / sgg
}
# a and k of the same fit (from centred sums: lm's rank test would take a
# nearly constant g for no variation at all).
lin <- function(E, y) {
  m <- max(E)
  g <- exp(E - m)
  gc <- g - mean(g)
  A <- sum(gc * (y - mean(y))) / sum(gc * gc)
  c(a = A * exp(-m), k = mean(y) - A * mean(g))
}
# The same for every column of an exponent matrix.
prof_cols <- function(E, y) {
  m <- apply(E, 2, max)
  G <- exp(sweep(E, 2, m))
  gc <- sweep(G, 2, colMeans(G)); yc <- y - mean(y)
  sgg <- colSums(gc * gc); sgy <- colSums(gc * yc)
  v <- sum(yc * yc) - sgy^2 / sgg
  v[!(sgg > 1e-300)] <- sum(yc * yc)
  v[!is.finite(v)] <- 1e300
  sp <- colSums(G)^2 / colSums(G * G)
  if (growth) v[!(sp >= need_of(length(y)))] <- 1e300
  list(v = v, m = m)
}

# The sum of squares of a curve as the program evaluates it.
# How far the program's single-precision form of a curve strays from it:
# the sum of squares of the difference between the curve of (b, c, d) as
# the program evaluates it (b, c, d rounded to single precision, the
# exponent, exp and curve in single precision, a and k the single-precision
# least-squares values for those exponentials) and the double-precision
# least-squares curve.
hold_f32 <- function(b, c, d, y) {
  t <- seq_along(y)
  u <- f32(t + f32(d))
  E <- f32(f32(f32(c) * u) + f32(f32(b) * f32(log(u))))
  g <- f32(exp(E))
  if (any(!is.finite(g))) return(Inf)
  gc <- g - mean(g)
  if (!(sum(gc * gc) > 0)) return(Inf)
  a <- f32(sum(gc * (y - mean(y))) / sum(gc * gc))
  k <- f32(mean(y - f32(a * g)))
  cv <- f32(f32(a * g) + k)
  if (any(!is.finite(cv))) return(Inf)
  Ed <- b * log(t + d) + c * (t + d)
  ak <- lin(Ed, y)
  sum((cv - (ak[["a"]] * exp(Ed) + ak[["k"]]))^2)
}

# Cells of an array with no lower value among their neighbours.
local_minima <- function(V) {
  dims <- dim(V); nd <- length(dims)
  idx <- lapply(dims, function(k) 2:(k + 1))
  P <- do.call(`[<-`, c(list(array(Inf, dims + 2)), idx, list(value = V)))
  ok <- array(TRUE, dims)
  shifts <- as.matrix(expand.grid(rep(list(-1:1), nd)))
  for (r in seq_len(nrow(shifts))) {
    s <- shifts[r, ]
    if (all(s == 0)) next
    sub <- lapply(seq_len(nd), function(j) idx[[j]] + s[j])
    ok <- ok & !(do.call(`[`, c(list(P), sub, list(drop = FALSE))) < V)
  }
  which(ok & V < 1e299)
}

# The grid over b, c, d: the rate as a multiple of 1/n, pith offsets from 0
# to 1e6 years.
grid_bcd <- function(y, free_b) {
  t <- seq_along(y); n <- length(y)
  gam <- exp(seq(log(1e-3), log(3e4), length.out = 70))
  cs <- c(-rev(gam), 0, gam) / n
  ds <- c(0, exp(seq(log(0.3), log(dmax), length.out = 40)))
  bs <- if (free_b) c(-30, -25, -20:-6, -5, -4, -3, -2.5, -2, -1.5, -1, -0.75, -0.5, -0.25, 0, 0.25, 0.5,
                      0.75, 1, 1.25, 1.5, 2, 2.5, 3, 3.5, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20, 23, 26, 30, 35,
                      40, 50, 60, 80) else 1
  V <- array(0, c(length(bs), length(cs), length(ds))); M <- V
  for (id in seq_along(ds)) {
    L <- log(t + ds[id])
    UC <- outer(t + ds[id], cs)
    for (ib in seq_along(bs)) {
      r <- prof_cols(bs[ib] * L + UC, y)
      V[ib, , id] <- r$v; M[ib, , id] <- r$m
    }
  }
  list(V = V, M = M, bs = bs, cs = cs, ds = ds)
}

# Nelder-Mead until it gains nothing, BFGS, Nelder-Mead again; q scaled by
# parscale.
minimise <- function(q, h, floor) {
  ps <- function(q) pmax(abs(q), floor)
  v <- h(q)
  for (rep in 1:8) {
    o <- optim(q, h, control = list(parscale = ps(q), reltol = 1e-15, maxit = 20000))
    gain <- o$value < v * (1 - 1e-13)
    if (o$value <= v) { q <- o$par; v <- o$value }
    if (!gain) break
  }
  if (length(q) > 1) {
    o <- tryCatch(optim(q, h, method = "BFGS", control = list(parscale = ps(q), reltol = 1e-16, maxit = 5000)),
                  error = function(e) NULL)
    if (!is.null(o) && o$value < v) {
      q <- o$par; v <- o$value
      o <- optim(q, h, control = list(parscale = ps(q), reltol = 1e-15, maxit = 20000))
      if (o$value < v) { q <- o$par; v <- o$value }
    }
  } else {
    o <- optimize(h, q + c(-0.5, 0.5) * ps(q), tol = 1e-12)
    if (o$objective < v) { q <- o$minimum; v <- o$objective }
  }
  list(q = q, v = v)
}

# Polish from p0 = (b, c, d), inside the bounds (a penalty wall), in three
# coordinate systems (the best result kept): (b, c, sqrt d); (b, r, ln(1+d))
# with r = c + b/D, D = d + the mean of t, the rate of the exponent at the
# middle of the series, which keeps the valley towards a pure exponential
# (d growing at fixed r) straight; and (b, r D^2, ln(1+d)), which keeps the
# valley towards a parabola (d growing at fixed r D^2/b, the position of the
# vertex) straight.
polish <- function(y, free_b, p0, bound) {
  t <- seq_along(y); n <- length(y); tm <- mean(t)
  h0 <- function(p) {
    if (!is.finite(p$d) || p$d < 0 || p$d > dmax || abs(p$b) > bmax) return(1e300)
    E <- p$b * log(t + p$d) + p$c * (t + p$d)
    if (bound && abs(max(E)) > lgmax) return(1e300)
    if (narrow(E)) return(1e300)
    prof(E, y)
  }
  systems <- list(
    list(to = function(b, c, d) c(b, c, sqrt(d)), from = function(q) list(c = q[2], d = q[3]^2),
         floor = c(0.05, 1e-3 / n, 0.3)),
    list(to = function(b, c, d) c(b, c + b / (d + tm), log1p(d)),
         from = function(q) { d <- expm1(abs(q[3])); list(c = q[2] - q[1] / (d + tm), d = d) },
         floor = c(0.05, 1e-3 / n, 0.05)),
    list(to = function(b, c, d) c(b, (c + b / (d + tm)) * (d + tm)^2, log1p(d)),
         from = function(q) { d <- expm1(abs(q[3])); D <- d + tm; list(c = q[2] / D^2 - q[1] / D, d = d) },
         floor = c(0.05, 1e-3 * n, 0.05)))
  best <- list(v = Inf)
  for (sy in systems) {
    # model 8 holds b at 1: its vector drops the first element.
    unpack <- function(q) {
      b <- if (free_b) q[1] else 1
      p <- sy$from(if (free_b) q else c(1, q))
      list(b = b, c = p$c, d = p$d)
    }
    q0 <- sy$to(p0[["b"]], p0[["c"]], p0[["d"]])
    fl <- sy$floor
    if (!free_b) { q0 <- q0[-1]; fl <- fl[-1] }
    r <- minimise(q0, function(q) h0(unpack(q)), fl)
    if (r$v < best$v) { p <- unpack(r$q); best <- list(v = r$v, b = p$b, c = p$c, d = p$d) }
  }
  best
}

# Polish on the exponent bound: for fixed b and d the largest exponent grows
# with c, so the c with largest exponent +80 (side 1) or -80 (side -1) is
# unique; search b and d.
# The rate at which the largest exponent of (b, d) is +80 (side 1) or -80
# (side -1): the largest exponent grows with c, so it is unique.
c_on <- function(t, b, d, side) {
  L <- b * log(t + d); U <- t + d
  f <- function(c) max(L + c * U) - side * lgmax
  lo <- (side * lgmax - max(L)) / max(U)
  tryCatch(uniroot(f, c(lo - 1, lo + 1), extendInt = "upX", tol = 1e-15)$root, error = function(e) NA)
}

# Polish on a limit: c from (b, d) and the side by `rate` (the exponent
# bound, c_on, by default); search b and d.
polish_bound <- function(y, free_b, p0, side, rate = c_on) {
  t <- seq_along(y)
  unpack <- function(q) if (free_b) list(b = q[1], d = q[2]^2) else list(b = 1, d = q[1]^2)
  h <- function(q) {
    p <- unpack(q)
    if (p$d > dmax || abs(p$b) > bmax) return(1e300)
    c <- rate(t, p$b, p$d, side)
    if (is.na(c)) return(1e300)
    E <- p$b * log(t + p$d) + c * (t + p$d)
    if (abs(max(E)) > lgmax * (1 + 1e-9) || narrow(E)) return(1e300)
    prof(E, y)
  }
  q <- if (free_b) c(p0[["b"]], sqrt(p0[["d"]])) else sqrt(p0[["d"]])
  r <- minimise(q, h, if (free_b) c(0.05, 0.3) else 0.3)
  p <- unpack(r$q)
  list(v = r$v, b = p$b, c = rate(t, p$b, p$d, side), d = p$d)
}

# The rates at which the spread of (b, d) is the least a growth curve has:
# the spread is largest at one rate and falls off on either side; side -1
# the root below that rate, 1 the root above. NA where the spread never
# reaches the least.
c_spread <- function(t, b, d, side) {
  U <- t + d; L <- b * log(U); n <- length(t)
  f <- function(c) log(spread_of(L + c * U)) - log(need_of(n))
  c0 <- -b / mean(U)
  w <- 50 / n + abs(c0)
  o <- optimize(function(c) -f(c), c0 + c(-w, w), tol = 1e-12)
  cm <- o$minimum
  if (-o$objective < 0) return(NA)
  lo <- if (side < 0) cm - w else cm
  hi <- if (side < 0) cm else cm + w
  tryCatch(uniroot(f, c(lo, hi), extendInt = if (side < 0) "upX" else "downX", tol = 1e-15)$root,
           error = function(e) NA)
}


profile_d <- function(y, bound) {
  t <- seq_along(y); n <- length(y); tm <- mean(t)
  h <- function(c, d) {
    E <- log(t + d) + c * (t + d)
    if (bound && abs(max(E)) > lgmax) return(1e300)
    if (narrow(E)) return(1e300)
    prof(E, y)
  }
  # c = r - 1/D, r the rate of the exponent at the middle of the series.
  rs <- exp(seq(log(1e-13), log(10), length.out = 200))
  rs <- c(-rev(rs), 0, rs)
  inner <- function(d) {
    D <- d + tm
    v <- sapply(rs, function(r) h(r - 1 / D, d))
    i <- which.min(v)
    o <- optimize(function(r) h(r - 1 / D, d), rs[c(max(1, i - 1), min(length(rs), i + 1))], tol = 1e-16)
    if (o$objective < v[i]) list(v = o$objective, c = o$minimum - 1 / D) else list(v = v[i], c = rs[i] - 1 / D)
  }
  ds <- c(0, exp(seq(log(0.3), log(dmax), length.out = 80)))
  prof_v <- sapply(ds, function(d) inner(d)$v)
  best <- list(v = Inf)
  for (i in order(prof_v)[1:3]) {
    lo <- log1p(ds[max(1, i - 1)]); hi <- log1p(ds[min(length(ds), i + 1)])
    o <- optimize(function(s) inner(expm1(s))$v, c(lo, hi), tol = 1e-10)
    d <- expm1(o$minimum)
    if (o$objective < best$v) best <- list(v = o$objective, b = 1, c = inner(d)$c, d = d)
    if (prof_v[i] < best$v) best <- list(v = prof_v[i], b = 1, c = inner(ds[i])$c, d = ds[i])
  }
  best
}

fit_bcd <- function(y, free_b, G, bound, nstarts) {
  t <- seq_along(y)
  V <- G$V
  C <- array(G$cs[slice.index(V, 2)], dim(V))
  walls <- NULL
  if (bound) {
    # A cell beyond the exponent bound stands for the shape of its b and d
    # on the bound (the nearest representable one along c).
    for (ib in seq_along(G$bs)) for (id in seq_along(G$ds)) for (side in c(-1, 1)) {
      out <- which(side * G$M[ib, , id] > lgmax)
      if (!length(out)) next
      cw <- c_on(t, G$bs[ib], G$ds[id], side)
      v <- if (is.na(cw)) 1e300 else prof(G$bs[ib] * log(t + G$ds[id]) + cw * (t + G$ds[id]), y)
      V[ib, out, id] <- v
      C[ib, out, id] <- cw
      walls <- rbind(walls, c(v = v, b = G$bs[ib], c = cw, d = G$ds[id], side = side))
    }
  }
  starts <- local_minima(V)
  starts <- starts[order(V[starts])]
  seen <- character(0); picked <- integer(0)
  for (i in starts) {
    ai <- arrayInd(i, dim(V))
    # With b = 0 the offset does not change the curve.
    k <- paste(ai[1], C[i], if (G$bs[ai[1]] == 0) 0 else ai[3])
    if (k %in% seen) next
    seen <- c(seen, k); picked <- c(picked, i)
    if (length(picked) == nstarts) break
  }
  best <- list(v = Inf)
  for (i in picked) {
    ai <- arrayInd(i, dim(V))
    p0 <- c(b = G$bs[ai[1]], c = C[i], d = G$ds[ai[3]])
    r <- polish(y, free_b, p0, bound)
    if (r$v < best$v) best <- r
    if (bound) {
      # An optimum against the exponent bound: polish on the bound as well.
      e <- max(r$b * log(t + r$d) + r$c * (t + r$d))
      if (abs(e) > 0.98 * lgmax) {
        rb <- polish_bound(y, free_b, c(b = r$b, c = r$c, d = r$d), sign(e))
        if (rb$v < best$v) best <- rb
      }
    }
  }
  # Searches on the bound from its best points on the grid (optima on the
  # bound can be narrow between grid points).
  if (!is.null(walls)) {
    walls <- walls[order(walls[, "v"]), , drop = FALSE]
    for (i in seq_len(min(12, nrow(walls)))) {
      w <- walls[i, ]
      rb <- polish_bound(y, free_b, c(b = w[["b"]], c = w[["c"]], d = w[["d"]]), w[["side"]])
      if (rb$v < best$v) best <- rb
    }
  }
  # Growth curves: searches on the least spread, on either side of the
  # widest rate, from the exponents and offsets of the best 8 starts and of
  # a few others (the optimum of a series that a spike fits best often lies
  # there).
  if (growth && bound) {
    from <- list()
    for (i in head(picked, 8)) {
      ai <- arrayInd(i, dim(V))
      from[[length(from) + 1]] <- c(b = G$bs[ai[1]], d = G$ds[ai[3]])
    }
    for (b in if (free_b) c(1, 3, 10, 30) else 1) for (d in c(0, 3)) from[[length(from) + 1]] <- c(b = b, d = d)
    for (f in from) for (side in c(-1, 1)) {
      rs <- polish_bound(y, free_b, f, side, c_spread)
      if (is.finite(rs$v) && rs$v < best$v && !is.na(rs$c)) best <- rs
    }
  }
  # Code 8: the least sum of squares as a function of d alone (c by a dense
  # grid and optimize at each of 80 offsets, then optimize over ln d).
  if (!free_b) {
    pd <- profile_d(y, bound)
    if (pd$v < best$v) best <- pd
  }
  # nls (port, d >= 0) on all parameters from the profiled optimum.
  E <- best$b * log(t + best$d) + best$c * (t + best$d)
  ak <- lin(E, y)
  dd <- data.frame(t = t, y = y)
  st <- if (free_b) list(a = ak[["a"]], b = best$b, c = best$c, d = best$d, k = ak[["k"]]) else
    list(a = ak[["a"]], c = best$c, d = best$d, k = ak[["k"]])
  fm <- if (free_b) y ~ a * (t + d)^b * exp(c * (t + d)) + k else y ~ a * (t + d) * exp(c * (t + d)) + k
  lo <- if (free_b) c(-Inf, -bmax, -Inf, 0, -Inf) else c(-Inf, -Inf, 0, -Inf)
  up <- if (free_b) c(Inf, bmax, Inf, dmax, Inf) else c(Inf, Inf, dmax, Inf)
  n1 <- tryCatch(suppressWarnings(nls(fm, dd, start = st, algorithm = "port", lower = lo, upper = up)),
                 error = function(e) NULL)
  if (!is.null(n1)) {
    cf <- coef(n1); bn <- if (free_b) cf[["b"]] else 1
    En <- bn * log(t + cf[["d"]]) + cf[["c"]] * (t + cf[["d"]])
    vn <- prof(En, y)
    if (is.finite(vn) && vn < best$v && (!bound || abs(max(En)) <= lgmax) && !narrow(En))
      best <- list(v = vn, b = bn, c = cf[["c"]], d = cf[["d"]])
  }
  E <- best$b * log(t + best$d) + best$c * (t + best$d)
  ak <- lin(E, y)
  c(sse = best$v, a = ak[["a"]], b = best$b, c = best$c, d = best$d, k = ak[["k"]], emax = max(E))
}

fit3 <- function(y, bound) {            # code 3: a exp(c t) + k
  t <- seq_along(y); n <- length(y)
  h <- function(c) if (bound && abs(max(c * t)) > lgmax) 1e300 else prof(c * t, y)
  gam <- exp(seq(log(1e-5), log(3e3), length.out = 300))
  grid <- c(-rev(gam), 0, gam) / n
  v <- sapply(grid, h)
  best <- list(v = Inf)
  for (i in order(v)[1:8]) {
    lo <- grid[max(1, i - 1)]; hi <- grid[min(length(grid), i + 1)]
    o <- optimize(h, c(lo, hi), tol = 1e-14)
    if (o$objective < best$v) best <- list(v = o$objective, c = o$minimum)
  }
  cc <- best$c
  ak <- lin(cc * t, y)
  c(sse = best$v, a = ak[["a"]], b = 0, c = cc, d = 0, k = ak[["k"]], emax = max(cc * t))
}

one <- function(job) {
  y <- job$y
  out <- character(0)
  codes <- c(3, 7, 8)
  if (length(only_keys)) codes <- codes[paste0(job$key, "_", codes) %in% only_keys]
  t <- seq_along(y)
  for (code in codes) {
    growth <<- FALSE
    if (code == 3) {
      r <- fit3(y, TRUE)
      w <- fit3(y, FALSE)
      edge <- as.integer(r[["c"]] >= -1e-5)
    } else {
      G <- grid_bcd(y, code == 7)
      r <- fit_bcd(y, code == 7, G, TRUE, 24)
      w <- fit_bcd(y, code == 7, G, FALSE, 4)
      # A spike is no growth curve: the optimum over those that are.
      if (spread_of(r[["b"]] * log(t + r[["d"]]) + r[["c"]] * (t + r[["d"]])) < need_of(length(y))) {
        growth <<- TRUE
        r <- fit_bcd(y, code == 7, grid_bcd(y, code == 7), TRUE, 24)
        growth <<- FALSE
      }
      if (w[["sse"]] > r[["sse"]]) w <- r
      edge <- as.integer(r[["d"]] > 0.99 * dmax || abs(r[["b"]]) > 0.99 * bmax)
    }
    v <- c(length(y), sum(y), r[1:7], hold_f32(r[["b"]], r[["c"]], r[["d"]], y) / r[["sse"]], w[["sse"]], edge)
    out <- c(out, paste0(job$key, "_", code, ",", paste(trimws(formatC(v, digits = 15, format = "g")), collapse = ",")))
  }
  out
}

jobs <- list()
for (f in files) {
  s <- read_rwl(file.path(dir, paste0(f, ".rwl")))
  for (i in seq_along(s)) {
    key <- paste0(f, "_", i)
    if (length(only_keys) && !any(startsWith(only_keys, paste0(key, "_")))) next
    jobs[[length(jobs) + 1]] <- list(key = key, y = s[[i]]$y)
  }
}
# The longest series first, so that the processes finish together.
jobs <- jobs[order(-sapply(jobs, function(j) length(j$y)))]
res <- parallel::mclapply(jobs, one, mc.cores = cores, mc.preschedule = FALSE)
keys <- sapply(jobs, `[[`, "key")
for (f in files) {
  mine <- which(startsWith(keys, paste0(f, "_")))
  mine <- mine[order(as.integer(sub(".*_", "", keys[mine])))]
  for (i in mine) writeLines(res[[i]])
}
