# Independent reference values for whole runs over the published Tucson
# ring-width files, computed in double precision from the documented
# procedures, never from the program's output. Run by hand from the project
# root:
#   Rscript tests/ref/real_files_ref.R ../shared/data/rwl > tests/ref/real_files_ref.csv
# CI does not run this script: the tests read the committed CSV. Every line
# is key,value,value,...
#
# pool.<file>.*   the pooled AR model of the raw series (no transformation,
#                 no detrending, no gaps): every series centred on its own
#                 mean, lag sums over every ordered pair of series (a series
#                 with itself included) over the years both cover, r(k) =
#                 c(k)/c(0), Durbin-Levinson on the lag sums, AIC(p) = N ln
#                 d(p) + 2(p + 1) with N the data set's years, first-minimum
#                 order selection, r-squared = sum phi(j) r(j), variance
#                 inflation 1/(1 - r-squared).
# crn.nc004.*     the arithmetic mean chronologies of nc004 with detrending by
#                 the horizontal line through each series' mean (ratios):
#                 per year the depth, the mean and its standard error
#                 (standard deviation / sqrt(depth), 0 for one series), and the
#                 statistics row of each chronology (first and last year,
#                 years, mean, standard deviation, corrected skewness and
#                 kurtosis, mean sensitivity, lag-1 autocorrelation over the
#                 pairs of years with depth).
# power.nc004.*   the spread-versus-level power of every series of nc004 for
#                 the adaptive power transformation (pairs of adjacent years,
#                 level the later value, spread the absolute difference, both
#                 positive; p = 1 - slope of log spread on log level; below
#                 0.05 it is 0, above 1 it is 1), keyed by the series name.
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args) > 0) args[1] else "../shared/data/rwl"

out <- function(key, v) cat(key, ",", paste(sprintf("%.12g", v), collapse = ","), "\n", sep = "")

# Tucson ring-width records: name 1-8, year 9-12, ten values of 6 columns;
# 999 ends a series in hundredths of a millimetre, -9999 in thousandths.
# Values in millimetres, in file order of the series.
read_mm <- function(path) {
  lines <- sub("\r$", "", readLines(path, warn = FALSE))
  ser <- list()
  cur <- list()
  for (ln in lines) {
    ln <- formatC(ln, width = 72, flag = "-")
    yr <- suppressWarnings(as.integer(substr(ln, 9, 12)))
    if (is.na(yr)) next
    vals <- suppressWarnings(as.integer(substring(ln, seq(13, 67, 6), seq(18, 72, 6))))
    id <- trimws(substr(ln, 1, 8))
    if (is.null(cur[[id]])) cur[[id]] <- list(first = yr, v = integer(0))
    for (k in seq_along(vals)) {
      w <- vals[k]
      if (is.na(w)) next
      if (w == 999 || w == -9999) {
        s <- cur[[id]]
        ser[[length(ser) + 1]] <- list(id = id, first = s$first,
                                       v = s$v / if (w == 999) 100 else 1000)
        cur[[id]] <- NULL
        break
      }
      cur[[id]]$v <- c(cur[[id]]$v, w)
    }
  }
  ser
}

# The moments row: corrected skewness and kurtosis, mean sensitivity over
# adjacent pairs with a positive pair mean, lag-1 autocorrelation over the
# adjacent pairs divided by their number.
moments_row <- function(x) {
  n <- length(x); m <- mean(x); d <- x - m
  s <- sqrt(sum(d^2) / (n - 1))
  pm <- (x[-n] + x[-1]) / 2
  sens <- sum(ifelse(pm > 0, abs(diff(x)) / pm, 0)) / (n - 1)
  sk <- sum(d^3) / (n * s^3) * sqrt(n * (n - 1)) / (n - 2) * (1 + 8.5 / n)
  ku <- sum(d^4) / (n * s^4) * n^2 * (n + 1) / ((n - 1) * (n - 2) * (n - 3))
  sp <- sqrt(sum(d^2) / n)
  ac1 <- sum((d[-n] / sp) * (d[-1] / sp)) / (n - 1)
  c(m, s, sk, ku, sens, ac1)
}

pooled_ar <- function(stem) {
  s <- read_mm(file.path(dir, paste0(stem, ".rwl")))
  firsts <- sapply(s, function(a) a$first)
  lasts <- sapply(s, function(a) a$first + length(a$v) - 1)
  N <- max(lasts) - min(firsts) + 1
  x <- lapply(s, function(a) a$v - mean(a$v))
  cc <- numeric(12)
  for (i in seq_along(x)) for (j in seq_along(x)) {
    a <- max(firsts[i], firsts[j]); e <- min(lasts[i], lasts[j])
    for (k in 0:11) {
      if (e - a + 1 - k <= 0) next
      t <- a:(e - k)
      cc[k + 1] <- cc[k + 1] + sum(x[[i]][t - firsts[i] + 1] * x[[j]][t + k - firsts[j] + 1])
    }
  }
  c0 <- cc[1]; ck <- function(k) cc[k + 1]
  r <- cc[2:11] / c0
  aic <- numeric(11); aic[1] <- N * log(c0) + 2
  phi <- list(); phi[[1]] <- r[1]
  for (m in 2:11) {
    p <- phi[[m - 1]]
    d <- c0 - sum(p * sapply(1:(m - 1), ck))
    q <- ck(m) - sum(p * sapply((m - 1):1, ck))
    aic[m] <- N * log(d) + 2 * m
    pm <- q / d
    phi[[m]] <- c(p - pm * rev(p), pm)
  }
  order <- 0; amin <- aic[1]
  for (p in 1:10) {
    if (order >= 1 && aic[p + 1] > amin) break
    if (aic[p + 1] <= amin) { order <- p; amin <- aic[p + 1] }
  }
  out(paste0("pool.", stem, ".r"), r)
  out(paste0("pool.", stem, ".order"), order)
  if (order > 0) {
    cf <- phi[[order]]
    rsq <- sum(cf * r[1:order])
    out(paste0("pool.", stem, ".phi"), cf)
    out(paste0("pool.", stem, ".rsq"), rsq)
    out(paste0("pool.", stem, ".vinf"), 1 / (1 - rsq))
  }
}

chronologies <- function(stem) {
  s <- read_mm(file.path(dir, paste0(stem, ".rwl")))
  firsts <- sapply(s, function(a) a$first)
  lasts <- sapply(s, function(a) a$first + length(a$v) - 1)
  years <- min(firsts):max(lasts)
  by_year <- function(vals) {
    M <- matrix(NA, length(years), length(s))
    for (j in seq_along(s)) M[firsts[j]:lasts[j] - min(firsts) + 1, j] <- vals[[j]]
    M
  }
  for (kind in c("raw", "std")) {
    vals <- if (kind == "raw") lapply(s, function(a) a$v) else lapply(s, function(a) a$v / mean(a$v))
    M <- by_year(vals)
    depth <- rowSums(!is.na(M))
    crn <- rowMeans(M, na.rm = TRUE)
    err <- apply(M, 1, function(v) { v <- v[!is.na(v)]; if (length(v) < 2) 0 else sd(v) / sqrt(length(v)) })
    ok <- depth > 0
    key <- paste0("crn.", stem, ".", kind)
    out(paste0(key, ".first"), years[1])
    out(paste0(key, ".depth"), depth)
    out(paste0(key, ".mean"), crn)
    out(paste0(key, ".err"), err)
    out(paste0(key, ".row"), c(min(years[ok]), max(years[ok]), sum(ok), moments_row(crn[ok])))
  }
}

powers <- function(stem) {
  s <- read_mm(file.path(dir, paste0(stem, ".rwl")))
  for (a in s) {
    x <- a$v; n <- length(x)
    lev <- x[-1]; spr <- abs(diff(x))
    keep <- lev > 0 & spr > 0
    b <- coef(lm(log(spr[keep]) ~ log(lev[keep])))[2]
    p <- 1 - b
    if (p < 0.05) p <- 0
    if (p > 1) p <- 1
    out(paste0("power.", stem, ".", a$id), p)
  }
}

pooled_ar("nc004")
pooled_ar("ca533")
chronologies("nc004")
powers("nc004")
