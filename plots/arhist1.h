// The pooled autoregression page: four bar panels over lags 0..10 with the
// pooled autocorrelations, the partial autocorrelations, the selected model
// and its impulse response, under "<data file name> Pooled Autoregression".
#pragma once

#include <string_view>

namespace tobrik {

// table: nrow x 4 values stored column by column (rows 1..11 for lags
// 0..10; columns autocorrelations, partials, model, impulse response).
// ip and plotopt are not read; nobs gives the bands 2/sqrt(nobs). Returns
// when the user leaves the plot options menu ("n" only continues).
void arhist1(const float* table, int nrow, int ip, std::string_view fname, int nobs, int plotopt);

}  // namespace tobrik
