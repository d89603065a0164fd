# The constructed AR(1) record of the e2e test (200 ring widths in
# thousandths) and its Yule-Walker AR(1) coefficient, by base R:
#   Rscript ar1_ref.R > ar1_ref.txt
set.seed(2024)
x <- round(1000 + 150 * as.numeric(arima.sim(list(ar = 0.6), n = 200)))
cat(format(ar.yw(x, aic = FALSE, order.max = 1, demean = TRUE)$ar, digits = 6), "\n")
cat(x, fill = 80)
