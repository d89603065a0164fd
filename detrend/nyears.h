// The N-year means report: block means of a series, its fitted curve and its
// indices as a small table with a text chart, written into the report.
#pragma once

namespace tobrik {

// pltdec1: block means over N consecutive values of msmt, curve and index
// (positions 1..n stand for the years first..first+n-1) written to channel
// `unit`. Each row shows the block's label year (the first year rounded down
// to a multiple of N, then N apart), the three means, and a 54-character
// chart: positions 1..33 place the measurement mean (the tens digit of the
// label) and the curve mean ("x") on the scale of their common range,
// positions 34..54 the index mean (the digit) with a "|" at the index
// value 1.0.
//
// The number of blocks drops the block that ends on the last full multiple
// of N, and one more when the last year is a multiple of 10; a series
// shorter than one block gives the headings only. When all means of a chart
// are equal (one block, or constant values) its range is 0: every mark of
// that chart then stands at the chart's first position, and the "|" only
// where 1.0 equals that constant index mean.
//
// mode is 4 from every caller (report output); kind is not read then.
void pltdec1(const float* msmt, const float* curve, const float* index, int n, int first, int N, int unit,
             int mode, int kind);

}  // namespace tobrik
