# Independent reference values for the all-series rbar and the running rbar
# of real Tucson ring-width files. Run from this folder:
#   Rscript rbar_ref.R /path/to/rwl
# Writes rbar_ref.csv (one row per file) and runr_<file>.csv (one row per
# stored window, window 50 years, overlap 25 years).
args <- commandArgs(trailingOnly = TRUE)
dir <- if (length(args) > 0) args[1] else "../../../../shared/data/rwl"

source("read_rwl.R")

skew_kurt <- function(r) {
  n <- length(r); s1 <- sum(r); s2 <- sum(r^2); s3 <- sum(r^3); s4 <- sum(r^4)
  m <- s1 / n
  sd <- sqrt((s2 - n * m^2) / (n - 1))
  sk <- (n * s3 - 3 * s1 * s2 + 2 * s1^3 / n) / ((n - 1) * (n - 2) * sd^3)
  ku <- (n - 1) * (n * s4 - 4 * s1 * s3 + 6 * s1^2 * s2 / n - 3 * s1^4 / n^2) /
        ((n - 1) * (n - 2) * (n - 3) * sd^4)
  c(sk, ku)
}

rows <- list()
for (f in c("co021.rwl", "ca533.rwl", "nm580.rwl")) {
  s <- read_rwl(file.path(dir, f))
  ids <- names(s)
  nc <- length(ids)
  fy <- sapply(s, function(a) min(a$years)); ly <- sapply(s, function(a) max(a$years))
  F <- min(fy); Ld <- max(ly); span <- Ld - F + 1
  X <- matrix(NA_real_, span, nc)
  for (k in 1:nc) X[s[[k]]$years - F + 1, k] <- s[[k]]$vals
  r <- c(); ov <- 0; pi <- c(); pj <- c(); pw <- c()
  for (i in 1:(nc - 1)) for (j in (i + 1):nc) {
    a <- max(fy[i], fy[j]); b <- min(ly[i], ly[j]); w <- b - a + 1
    if (w <= 20) next
    rr <- cor(X[(a - F + 1):(b - F + 1), i], X[(a - F + 1):(b - F + 1), j])
    r <- c(r, rr); ov <- ov + w; pi <- c(pi, i); pj <- c(pj, j); pw <- c(pw, w)
  }
  n <- length(r)
  sk <- skew_kurt(r)
  kmin <- which.min(r); kmax <- which.max(r)  # first of ties, in walk order
  P <- nc * (nc - 1) / 2
  rows[[f]] <- data.frame(file = f, nc = nc, first = F, last = Ld, pairs = n,
    mean = mean(r), sd = sd(r), se = sd(r) / sqrt(n), skew = sk[1], kurt = sk[2],
    rmin = r[kmin], min_i = trimws(ids[pi[kmin]]), min_j = trimws(ids[pj[kmin]]), min_w = pw[kmin],
    rmax = r[kmax], max_i = trimws(ids[pi[kmax]]), max_j = trimws(ids[pj[kmax]]), max_w = pw[kmax],
    pct_pairs = 100 * n / P, pct_years = 100 * ov / (P * span))

  # Running rbar: window L, overlap V, step S; later windows from the decade base.
  L <- 50; V <- 25; S <- L - V
  K <- (span + S - 1) %/% S
  B <- if (F >= 0) 10 * trunc(F / 10) + 10 else 10 * trunc(F / 10)
  out <- list()
  for (k in 1:K) {
    W <- if (k == 1) F else B + (k - 1) * S
    if (W + L - 1 > Ld) next
    cov <- which(fy <= W & ly >= W + L - 1)
    rr <- c()
    if (length(cov) >= 2) for (a in 1:(length(cov) - 1)) for (b in (a + 1):length(cov)) {
      rr <- c(rr, cor(X[(W - F + 1):(W - F + L), cov[a]], X[(W - F + 1):(W - F + L), cov[b]]))
    }
    if (length(rr) == 0) next
    m <- mean(rr)
    sdv <- if (length(rr) == 1) 0 else sd(rr)
    se <- sdv / sqrt(length(rr))
    nss <- sum(!is.na(X[(W - F + 1):(W - F + L), ])) / L
    eps <- m / ((1 - m) / nss + m)
    out[[length(out) + 1]] <- data.frame(year = W + L %/% 2, corrs = length(rr), rbar = m,
                                         sdev = sdv, serr = se, eps = eps, nss = nss)
  }
  write.csv(do.call(rbind, out), paste0("runr_", sub(".rwl", "", f, fixed = TRUE), ".csv"),
            row.names = FALSE)
}
write.csv(do.call(rbind, rows), "rbar_ref.csv", row.names = FALSE)
