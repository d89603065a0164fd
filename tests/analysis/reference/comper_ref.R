# Independent reference values for the common-period analysis of real
# Tucson ring-width files. Run from this folder:
#   Rscript comper_ref.R /path/to/rwl
# Writes comper_<file>.csv (scalar results, name,value), and
# comper_<file>_ev.csv, _load.csv, _score.csv, _vload.csv, _vscore.csv, and
# _rows.csv (the statistics of every used series over the period, in
# millimetres: years, mean, standard deviation, corrected skewness and
# kurtosis, mean sensitivity, lag-1 autocorrelation).
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args) > 0) args[1] else "../../../../shared/data/rwl"

source("read_rwl.R")

# Sign rule of the loading columns: a column whose negative elements carry
# more squared weight than its non-negative ones is negated.
gmas <- function(A) {
  for (j in seq_len(ncol(A))) {
    v <- A[, j]
    if (sum(v[v < 0]^2) > sum(v[v >= 0]^2)) A[, j] <- -v
  }
  A
}

# The moments of one series: corrected skewness and kurtosis, mean
# sensitivity over adjacent pairs with a positive pair mean, lag-1
# autocorrelation as sum d(t-1) d(t) / sum d(t)^2.
moments_row <- function(x) {
  n <- length(x); m <- mean(x); d <- x - m
  s <- sqrt(sum(d^2) / (n - 1))
  pm <- (x[-n] + x[-1]) / 2
  sens <- sum(ifelse(pm > 0, abs(diff(x)) / pm, 0)) / (n - 1)
  sk <- sum(d^3) / (n * s^3) * sqrt(n * (n - 1)) / (n - 2) * (1 + 8.5 / n)
  ku <- sum(d^4) / (n * s^4) * n^2 * (n + 1) / ((n - 1) * (n - 2) * (n - 3))
  c(n, m, s, sk, ku, sens, sum(d[-n] * d[-1]) / sum(d^2))
}

run <- function(f, p1, p2) {
  s <- read_rwl(file.path(dir, f))
  ids <- trimws(names(s))
  fy <- sapply(s, function(a) min(a$years)); ly <- sapply(s, function(a) max(a$years))
  used <- which(fy <= p1 & ly >= p2)
  X <- sapply(used, function(k) s[[k]]$vals[match(p1:p2, s[[k]]$years)])
  colnames(X) <- ids[used]
  N <- nrow(X); m <- ncol(X)
  R <- cor(X)
  r <- R[lower.tri(R)]
  tree <- substr(ids[used], 1, 5)
  same <- outer(tree, tree, "==")[lower.tri(R)]
  rtot <- mean(r); rwt <- mean(r[same]); rbt <- mean(r[!same])
  cores <- table(tree)
  ceff <- length(cores) / sum(1 / cores)
  reff <- rbt / ((1 - rwt) / ceff + rwt)
  e <- eigen(R, symmetric = TRUE)
  d <- e$values
  V <- gmas(e$vectors)
  se <- d * sqrt(2 / N)
  bs <- rev(cumsum(1 / (m:1)))
  pass <- d - se > bs
  nbs <- if (pass[1]) (which(!pass)[1] - 1) else 1
  pc <- prcomp(X, center = TRUE, scale. = TRUE)
  Z <- scale(X)
  scores <- Z %*% V
  L <- V[, 1:nbs, drop = FALSE] %*% diag(sqrt(d[1:nbs]), nbs)
  vm <- varimax(L, normalize = TRUE, eps = 1e-5)
  B <- gmas(unclass(vm$loadings))
  W <- B %*% solve(t(B) %*% B)
  fs <- Z %*% W
  out <- data.frame(name = c("n", "years", "pairs", "rtot", "sdtot", "nwt", "rwt", "nbt", "rbt",
                             "ceff", "reff", "snr", "eps", "nbs", "nkaiser", "prcomp_sdev1"),
                    value = c(m, N, length(r), rtot, sd(r), sum(same), rwt, sum(!same), rbt,
                              ceff, reff, m * rtot / (1 - rtot), rtot / ((1 - rtot) / m + rtot),
                              nbs, sum(d > 1), pc$sdev[1]))
  stem <- sub("\\.rwl$", "", f)
  write.csv(out, paste0("comper_", stem, ".csv"), row.names = FALSE)
  write.csv(data.frame(ev = d, se = se, bs = bs), paste0("comper_", stem, "_ev.csv"), row.names = FALSE)
  write.csv(data.frame(id = ids[used], V[, 1:3]), paste0("comper_", stem, "_load.csv"), row.names = FALSE)
  write.csv(data.frame(year = p1:p2, scores[, 1:3]), paste0("comper_", stem, "_score.csv"), row.names = FALSE)
  write.csv(data.frame(id = ids[used], B), paste0("comper_", stem, "_vload.csv"), row.names = FALSE)
  write.csv(data.frame(year = p1:p2, fs), paste0("comper_", stem, "_vscore.csv"), row.names = FALSE)
  write.csv(data.frame(v = colSums(B^2) / m), paste0("comper_", stem, "_vvar.csv"), row.names = FALSE)
  units <- sapply(used, function(k) s[[k]]$unit)
  st <- t(sapply(seq_along(used), function(j) moments_row(X[, j] * units[j])))
  colnames(st) <- c("years", "mean", "sd", "skew", "kurt", "sens", "ac1")
  write.csv(data.frame(id = ids[used], st), paste0("comper_", stem, "_rows.csv"), row.names = FALSE)
}

run("ca533.rwl", 1459, 1960)
run("nc004.rwl", 1780, 1983)
