// The AR filters against R's filter(), the years without depth, commie2 and
// commie3, and the back-cast room.
#include <gtest/gtest.h>

#include <vector>

#include "chronology/arfilter.h"
#include "chronology/armodel_fixture.h"
#include "platform/stop.h"
#include "support/testutil.h"

namespace tobrik {
namespace {

using test::armodel_ref;
using test::as_float;

const float phi2[2] = {0.5f, 0.2f};

TEST(ArFilter, PrewhiteningAndRereddeningAsR) {
  const auto& ref = armodel_ref();
  std::vector<float> x = as_float(ref.at("x"));
  const int n = static_cast<int>(x.size());
  std::vector<float> w(arwork);
  std::vector<float> a = x;
  albino(a.data(), w.data(), n, 2, phi2, arwork);
  // After the first two years the back-casts no longer enter.
  for (int i = 2; i < n; ++i) EXPECT_NEAR(a[i], ref.at("albino_tail")[i - 2], 2e-5) << i;
  std::vector<float> c = x;
  commie(c.data(), w.data(), n, phi2, 2, arwork);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(c[i], ref.at("commie")[i], 5e-5) << i;
  // Order 0 gives the input back (mean off and on).
  std::vector<float> z = x;
  albino(z.data(), w.data(), n, 0, phi2, arwork);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(z[i], x[i], 1e-6);
}

TEST(ArFilter, YearsWithoutDepth) {
  std::vector<float> w(arwork);
  const std::vector<float> x = {1.2f, 0.8f, 5.0f, 1.1f, 0.9f, 1.3f, 0.7f};
  const std::vector<int> depth = {3, 3, 0, 3, 3, 3, 3};
  for (auto* f : {+[](float* v, const int* d, float* ww, int n) { albino1(v, d, ww, n, 2, phi2, arwork); },
                  +[](float* v, const int* d, float* ww, int n) { commie1(v, d, ww, n, phi2, 2, arwork); }}) {
    std::vector<float> v = x;
    f(v.data(), depth.data(), w.data(), 7);
    EXPECT_EQ(v[2], 1.0f);
    for (float y : v) EXPECT_TRUE(std::isfinite(y));
    // The depth-0 year enters at the mean: its value 5.0 changes nothing.
    std::vector<float> u = x;
    u[2] = -40.0f;
    f(u.data(), depth.data(), w.data(), 7);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(u[i], v[i]) << i;
    std::vector<int> none(7, 0);
    f(u.data(), none.data(), w.data(), 7);
    for (float y : u) EXPECT_EQ(y, 1.0f);
  }
  // commie1 by hand: mean m of the 6 years, w = x - m, back-casts, recursion.
  std::vector<float> v = {1.0f, 2.0f, 1.0f, 1.0f};
  const std::vector<int> d4 = {1, 1, 0, 1};
  const float half[1] = {0.5f};
  commie1(v.data(), d4.data(), w.data(), 4, half, 1, arwork);
  // m = 4/3; w = (-1/3, 2/3, 0, -1/3); back-cast 0.5 * (-1/3) = -1/6;
  // y1 = -1/3 - 1/12 = -5/12, y2 = 2/3 - 5/24 = 11/24, y3 kept 0, y4 = -1/3 + 0.
  EXPECT_NEAR(v[0], 4.0f / 3 - 5.0f / 12, 1e-6);
  EXPECT_NEAR(v[1], 4.0f / 3 + 11.0f / 24, 1e-6);
  EXPECT_EQ(v[2], 1.0f);
  EXPECT_NEAR(v[3], 4.0f / 3 - 1.0f / 3, 1e-6);
}

TEST(ArFilter, Commie2AndCommie3) {
  std::vector<float> y(arwork, -7.0f);
  const std::vector<float> x = {1.0f, 1.0f, 2.0f, 1.0f, 1.0f};
  const float half[1] = {0.5f};
  commie2(x.data(), y.data(), 5, half, 1, arwork);
  const float expect[5] = {1.0f, 1.0f, 2.0f, 1.5f, 1.25f};  // the pulse's impulse response
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(y[i], expect[i]) << i;
  EXPECT_EQ(x[3], 1.0f);
  commie2(x.data(), y.data(), 5, half, 0, arwork);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(y[i], x[i]);

  // commie3 takes the years of depth 6 and more; commie1 with those years
  // alone gives the same values there.
  const std::vector<float> c = {0.9f, 1.2f, 1.1f, 0.8f, 1.3f, 1.0f};
  const std::vector<int> depth = {6, 7, 5, 6, 9, 6};
  const std::vector<int> only = {1, 1, 0, 1, 1, 1};
  std::vector<float> w(arwork), a = c, b = c;
  commie3(a.data(), depth.data(), w.data(), 6, phi2, 2, arwork);
  commie1(b.data(), only.data(), w.data(), 6, phi2, 2, arwork);
  EXPECT_EQ(a[2], 0.0f);
  for (int i : {0, 1, 3, 4, 5}) EXPECT_EQ(a[i], b[i]) << i;
}

TEST(ArFilter, BackcastRoom) {
  // A chronology of maxlen years filters with order 10 in the work arrays.
  std::vector<float> x(maxlen), w(arwork);
  test::Lcg g(5);
  for (auto& v : x) v = 1.0f + g.next();
  const float phi10[10] = {0.3f, 0.1f, 0.05f, 0.05f, 0.02f, 0.02f, 0.01f, 0.01f, 0.01f, 0.01f};
  std::vector<int> depth(maxlen, 8);
  std::vector<float> a = x;
  albino1(a.data(), depth.data(), w.data(), maxlen, 10, phi10, arwork);
  commie1(a.data(), depth.data(), w.data(), maxlen, phi10, 10, arwork);
  for (int i = 0; i < maxlen; ++i) ASSERT_TRUE(std::isfinite(a[i]));
  // The later years come back to the input.
  EXPECT_NEAR(a[maxlen - 1], x[maxlen - 1], 1e-4);
  // A work array too short: the documented message and a stop.
  test::ScriptedConsole sc("\n");
  EXPECT_STOPS(albino(x.data(), w.data(), 4995, 10, phi10, 5000), false);
  EXPECT_NE(sc.screen().find("\n *** no room in array for backcasts ***\n"), std::string::npos);
}

}  // namespace
}  // namespace tobrik
