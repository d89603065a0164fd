# Expected report lines of sstat for the three-series store of
# indices_test.cpp, at print level 2, computed independently in double
# precision from the definitions of the moments (count, mean, standard
# deviation, corrected skewness and kurtosis, mean sensitivity, lag-1
# autocorrelation) and the five-number summary. Run by hand:
#   python3 sstat_layout.py > sstat_layout.txt   (from tests/ref/)
import math

series = [("ABC01", 1901, [1.0, 2.0, 3.0, 4.0, 5.0]),
          ("ABC02", 1903, [2.0, 2.5, 3.5, 3.0, 4.5, 4.0]),
          ("XYZ1", 1902, [1.5, 1.5, 1.5])]
U = -99.0

def moments(x):
    n = len(x)
    m = sum(x) / n
    d = [v - m for v in x]
    var = sum(v * v for v in d) / (n - 1)
    sens = sum(abs(x[j + 1] - x[j]) / (0.5 * (x[j] + x[j + 1])) for j in range(n - 1)
               if 0.5 * (x[j] + x[j + 1]) > 0) / (n - 1)
    if var <= 0:
        return [n, m, U, U, U, sens, U]
    s = math.sqrt(var)
    skew = sum(v ** 3 for v in d) / (n * s ** 3)
    kurt = sum(v ** 4 for v in d) / (n * s ** 4)
    if n >= 3: skew *= math.sqrt(n * (n - 1)) / (n - 2) * (1 + 8.5 / n)
    if n >= 4: kurt *= n * n * (n + 1) / ((n - 1) * (n - 2) * (n - 3))
    ac1 = sum(d[j - 1] * d[j] for j in range(1, n)) / sum(v * v for v in d)
    return [n, m, s, skew, kurt, sens, ac1]

def f(v, w, d):  # Fortran Fw.d, half away from zero
    s = "%.*f" % (d, math.copysign(math.floor(abs(v) * 10 ** d + 0.5) / 10 ** d, v))
    return s.rjust(w) if len(s) <= w else "*" * w

def five(x):
    x = sorted(x); n = len(x)
    med = 0.5 * (x[n - n // 2 - 1] + x[n // 2])
    h = (n + 1) // 2; q = h // 2
    lh = 0.5 * (x[h - q - 1] + x[q]); uh = 0.5 * (x[n - q - 1] + x[n - h + q])
    return med, uh, lh, uh - lh, x[0], x[-1]

lines = ["", " |-------------------- statistics of single tree-ring series -------------------|"]
rows = []
for i, (ident, fy, x) in enumerate(series, 1):
    st = moments(x)
    rows.append(st)
    if i == 1 or i % 20 == 0:
        lines += ["", " series   ident   frst   last   year    mean   stdev   skew   kurt   sens   ac(1)"]
    lines.append(" " + str(i).rjust(5) + "  " + ident.ljust(8) + str(fy).rjust(6) + str(fy + len(x) - 1).rjust(7)
                 + str(len(x)).rjust(7) + f(st[1], 8, 3) + f(st[2], 8, 3) + f(st[3], 7, 3) + f(st[4], 7, 3)
                 + f(st[5], 7, 3) + f(st[6], 8, 3))
lines += ["", " |---------------- summary of single tree-ring series statistics ---------------|", ""]
summ = []
for k in range(7):
    col = [r[k] for r in rows]
    n = len(col); m = sum(col) / n
    var = sum((v - m) ** 2 for v in col) / (n - 1)
    sd = math.sqrt(var) if var > 0 else U
    med, uh, lh, hs, lo, hi = five(col)
    summ.append([m, sd, med, hs, lo, lh, uh, hi])
lines.append(" " * 32 + "year    mean   stdev   skew   kurt   sens   ac(1)")
labels = ["arithmetic mean", "standard deviation", "median (50th quantile)", "interquartile range",
          "minimum value", "lower hinge (25th quantile)", "upper hinge (75th quantile)", "maximum value"]
for r in range(8):
    yrs = int(summ[0][r] + 0.5) if r == 0 else int(summ[0][r])
    line = (" " + labels[r]).ljust(32) + str(yrs).rjust(4) + f(summ[1][r], 8, 3) + f(summ[2][r], 8, 3) \
        + f(summ[3][r], 7, 3) + f(summ[4][r], 7, 3) + f(summ[5][r], 7, 3) + f(summ[6][r], 8, 3)
    lines.append(line)
print("\n".join(lines))
