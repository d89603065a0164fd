# Reference values for the AR modelling tests (pool, filters), computed with
# base R independently of the program. Run by hand:
#   Rscript armodel_ref.R > armodel_ref.txt
# Output: "key index value" lines.
options(digits = 10)
out <- function(key, v) for (i in seq_along(v)) cat(key, i, format(v[i], digits = 10), "\n")

# One series of 120 values: an AR(2) process around 1.
set.seed(4711)
n <- 120
x <- as.numeric(1 + arima.sim(list(ar = c(0.5, 0.2)), n = n, sd = 0.15))
out("x", x)

# Pooled model of one series: Yule-Walker fits of every order.
for (p in 1:10) out(paste0("phi", p), ar.yw(x, aic = FALSE, order.max = p, demean = TRUE)$ar)
a <- ar.yw(x, order.max = 10, aic = TRUE, demean = TRUE)
out("partial", as.numeric(a$partialacf))
out("aicdiff", as.numeric(a$aic))

# Three overlapping series (rows 1..60, 21..100, 41..120 of y): pooled lag sums
# over every ordered pair and the Yule-Walker model of their autocorrelations.
set.seed(815)
y <- matrix(NA, 120, 3)
spans <- list(1:60, 21:100, 41:120)
for (s in 1:3) y[spans[[s]], s] <- as.numeric(1 + arima.sim(list(ar = 0.6), n = length(spans[[s]]), sd = 0.2))
for (s in 1:3) out(paste0("y", s), y[spans[[s]], s])
for (s in 1:3) y[spans[[s]], s] <- y[spans[[s]], s] - mean(y[spans[[s]], s])
cs <- sapply(0:11, function(k) {
  tot <- 0
  for (i in 1:3) for (j in 1:3) {
    st <- max(min(spans[[i]]), min(spans[[j]])); e <- min(max(spans[[i]]), max(spans[[j]]))
    if (e - st + 1 - k > 0) { t <- st:(e - k); tot <- tot + sum(y[t, i] * y[t + k, j]) }
  }
  tot
})
out("c", cs)
for (p in 1:3) out(paste0("pooledphi", p), acf2AR(cs[1:(p + 1)] / cs[1])[p, 1:p])

# Filters with phi = (0.5, 0.2) on x.
phi <- c(0.5, 0.2); m <- mean(x)
out("albino_tail", (m + stats::filter(x - m, c(1, -phi), sides = 1))[3:n])
# Back-casts of the documented filter: the model run backwards from the start.
backcast <- function(w, phi) {
  p <- length(phi); b <- numeric(p); v <- c(b, w)
  for (t in p:1) v[t] <- sum(phi * v[t + 1:p])
  v[1:p]
}
e <- x  # re-redden the series itself
me <- mean(e)
bc <- backcast(e - me, phi)
out("commie", me + as.numeric(stats::filter(e - me, phi, method = "recursive", init = rev(bc))))
