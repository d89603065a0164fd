// Axis tick helpers: tick spacing and minor counts for the x, y and z axes of
// a page, and a tidy ten-interval scale for very wide ranges.
#pragma once

namespace tobrik {

// Chooses the major tick spacing and the minor intervals per major tick of
// the x axis (years), the y axis (upper or only panel) and the z axis (lower
// panel) from their ranges.
//   x: spacing by the span truncated to whole years (10 up to 50, 20 up to
//      200, 50 up to 500, 100 up to 1000, 250 up to 2000); a span above 2000
//      takes `scale`, which replaces xmin, xmax and the spacing.
//   y, z: the upper end is rounded up to the next half step (of 1, 10 or 100
//      by its size; a value on a half step stays, a whole step gains half a
//      step), then the spacing follows the span (0.5 up to 2, 1 up to 4,
//      2 up to 10, 5 up to 50, 10 up to 100, 100 up to 500); a span above
//      500 takes `scale`, which replaces both ends and the spacing.
// Single-precision arithmetic, as in the pages' limits.
void ticit(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax,
           int& nxsub, int& nysub, int& nzsub, float& xtick, float& ytick, float& ztick);

// A tidy scale of nint intervals covering vmin..vmax: the interval is a unit
// of the table 1, 1.2, 1.6, 2, 2.5, 3, 4, 5, 6, 8, 10 times a power of ten,
// the lower end a whole multiple of it, centred on the range; zero becomes
// the lower end of a non-negative range (the upper end of a non-positive one)
// whenever one span from zero covers it. A range of (nearly) zero width is
// widened to include zero. smax = smin + (nint - 1) * sstep.
// serr = 1 (nothing else written) when vmin > vmax or nint < 2, and when
// the range is not finite (its interval could not be normalised); else 0.
void scale(float vmin, float vmax, int nint, float& smin, float& sstep, float& smax, int& serr);

}  // namespace tobrik
