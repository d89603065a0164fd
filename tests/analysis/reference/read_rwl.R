# The Tucson ring-width reader shared by the reference scripts of this
# folder.

# Tucson ring-width records: identifier columns 1-8, decade year 9-12, ten
# values of 6 columns; 999 or -9999 ends a series. Lines whose year field is
# not a number (header lines) are skipped. Values are kept as read: the
# correlations do not depend on the scale; each series also carries the unit
# its end marker gives (0.01 mm for 999, 0.001 mm for -9999).
read_rwl <- function(path) {
  lines <- readLines(path, warn = FALSE)
  lines <- sub("\r$", "", lines)
  ser <- list()
  for (ln in lines) {
    ln <- formatC(ln, width = 72, flag = "-")
    id <- substr(ln, 1, 8)
    yr <- suppressWarnings(as.integer(substr(ln, 9, 12)))
    if (is.na(yr)) next
    vals <- suppressWarnings(as.numeric(substring(ln, seq(13, 67, 6), seq(18, 72, 6))))
    if (grepl("^TUB", id) && yr < 10) next
    for (k in seq_along(vals)) {
      v <- vals[k]
      if (is.na(v)) next
      if (v == 999 || v == -9999) {
        if (!is.null(ser[[id]])) ser[[id]]$unit <- if (v == 999) 0.01 else 0.001
        break
      }
      y <- yr + k - 1
      key <- id
      if (is.null(ser[[key]])) ser[[key]] <- list(years = integer(0), vals = numeric(0))
      ser[[key]]$years <- c(ser[[key]]$years, y)
      ser[[key]]$vals <- c(ser[[key]]$vals, v)
    }
  }
  ser
}
