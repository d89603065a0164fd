// Limits and codes shared by every subsystem.
#pragma once

namespace tobrik {

constexpr int maxlen = 5000;   // years per series and chronology
constexpr int maxser = 1500;   // series per data set
constexpr int maxnames = 5000; // names in a data-file list
constexpr int maxcolser = 1000;  // series in a column-format file
constexpr int maxvscores = 500;  // components kept in the varimax scores

// A year without a value, in the store, the chronologies and the plot arrays.
constexpr float missing = -9.99f;

// Undefined results of the kernels.
constexpr float undef_moment = -99.0f;   // moments: too few values or no variance
constexpr float undef_runr = -99.9f;     // running rbar window without pairs
constexpr float spline_short = -9998.0f; // first element of a spline result: too short
constexpr float spline_notpd = -9999.0f; // first element: matrix not positive definite

// True when a spline result was not fitted (its first value carries a code).
inline bool spline_failed(float first) { return first == spline_short || first == spline_notpd; }

}  // namespace tobrik
