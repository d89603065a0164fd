# Independent reference for the regional mean of ca533 with every pith offset
# 0: for each ring position r (the r-th ring of a series), the number of
# series with an r-th ring, their arithmetic mean (tapply) and their Tukey
# biweight (median and MAD start, tuning 7.5, four passes; up to 5 values the
# median; MAD below 0.0001 the median).
#
#   Rscript tests/detrend/rcsref/ca533_by_ring.R ../shared/data/rwl/ca533.rwl \
#       > tests/detrend/rcsref/ca533_by_ring.csv
#
# CI does not run this script: the tests read the committed CSV.
args <- commandArgs(trailingOnly = TRUE)
lines <- readLines(args[1])
f32 <- function(x) readBin(writeBin(as.double(x), raw(), size = 4), "double", size = 4, n = length(x))
ids <- character(0); vals <- numeric(0)
for (l in lines) {
  l <- formatC(l, width = -72)
  id <- substr(l, 1, 8)
  for (j in 0:9) {
    f <- trimws(substr(l, 13 + 6 * j, 18 + 6 * j))
    if (f == "") next
    v <- as.integer(f)
    if (v == 999 || v == -9999) break
    ids <- c(ids, id); vals <- c(vals, v / 100)
  }
}
vals <- f32(vals)
pos <- ave(seq_along(ids), ids, FUN = seq_along)
biw <- function(x, c = 7.5) {
  n <- length(x); M <- median(x)
  if (n <= 5) return(M)
  D <- median(abs(x - M))
  if (D < 1e-4) return(M)
  t <- M
  for (k in 1:4) {
    u <- (x - t) / (c * D); i <- abs(u) < 1
    wt <- (1 - u[i]^2)^2
    t <- t + sum(wt * (x[i] - t)) / sum(wt)
  }
  t
}
cnt <- tapply(vals, pos, length)
am <- tapply(vals, pos, mean)
bw <- tapply(vals, pos, biw)
cat("ring,count,mean,biweight\n")
for (r in seq_along(cnt)) cat(sprintf("%d,%d,%.9g,%.9g\n", r, cnt[r], am[r], bw[r]))
