#!/usr/bin/env python3
# Independent computation of the BCa limits of one year (arithmetic mean,
# 7 values, 1000 replicates) from the documented algorithm: Wichmann-Hill
# uniforms in single precision with the seeds 12848, 13079, 22085, replicate
# and jackknife means in double rounded to single, the normal quantile and
# distribution from Python's statistics module. Prints the sorted-replicate
# indices and the two limits. Output committed as bca_reference.txt.
import struct
from statistics import NormalDist

def f32(x):
    return struct.unpack('f', struct.pack('f', x))[0]

s = [12848, 13079, 22085]
def rnd():
    s[0] = 171 * s[0] % 30269
    s[1] = 172 * s[1] % 30307
    s[2] = 170 * s[2] % 30323
    r = f32(f32(f32(s[1] / 30307) + f32(s[0] / 30269)) + f32(s[2] / 30323))
    return f32(r - int(r))

sample = [f32(v) for v in (0.912, 1.134, 0.873, 1.245, 0.998, 1.067, 0.785)]
k = len(sample)
def amean(v):
    return f32(sum(v) / len(v))
m = amean(sample)
B = 1000
reps = []
for b in range(B):
    drawn = [sample[min(int(f32(k * rnd())), k - 1)] for _ in range(k)]
    reps.append(amean(drawn))
u = [(k - 1) * (m - amean(sample[:i] + sample[i + 1:])) for i in range(k)]
acc = sum(x ** 3 for x in u) / (6 * sum(x * x for x in u) ** 1.5)
c1 = sum(1 for r in reps if r < m)
c2 = sum(1 for r in reps if r <= m)
k0 = (c1 + c2 + 1) // 2
N = NormalDist()
z = -N.inv_cdf(0.025)
z0 = N.inv_cdf(k0 / B)
zl = z0 + (z0 - z) / (1 - acc * (z0 - z))
zu = z0 + (z0 + z) / (1 - acc * (z0 + z))
i3 = int((B + 1) * N.cdf(zl) + 0.5)
i4 = int((B + 1) * N.cdf(zu) + 0.5)
r = sorted(reps)
print("mean %.9g acc %.6g k0 %d i3 %d i4 %d" % (m, acc, k0, i3, i4))
print("lo %.9g hi %.9g" % (r[i3 - 1], r[i4 - 1]))
print("percentile %.9g %.9g" % (r[24], r[975]))
