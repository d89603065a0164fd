// The pith offset reader `pith_offsets` (then `check_pith_offsets`) of an
// interactive run, on the input as the pith offset file of ten series.
// Inputs whose length is 0 modulo 3 are read in free form, 1 through the
// format "(i5)", 2 reformatted first (two columns, the second, first
// cambial age years) and then read in free form.
//
// A stop is fatal with its "***" message. Otherwise every offset is at
// least 0, the age rows stay within maxlen, nothing beyond the ten offsets
// is written, and a reformatted file's former content is kept in its copy.
#include <cstdint>
#include <string>
#include <vector>

#include "blocks.h"
#include "detrend/pith.h"
#include "fuzz/harness.h"
#include "platform/fields.h"

using namespace tobrik;

namespace {

constexpr int nc = 10;

std::vector<std::string> records_of(const std::string& name) {
  std::vector<std::string> v;
  if (!channels().open(logunits.lutmp, name, OpenStatus::old)) return v;
  while (auto r = channels().read(logunits.lutmp)) v.push_back(*r);
  channels().close(logunits.lutmp, true);
  return v;
}

}  // namespace

int tobrik::fuzz::one_input(const std::uint8_t* data, std::size_t size) {
  fuzz::enter_workdir();
  std::remove("p.txt_save");
  fuzz::write_input("p.txt", data, size);
  const int way = static_cast<int>(size % 3);
  const std::vector<std::string> before = way == 2 ? records_of("p.txt") : std::vector<std::string>{};

  icommands.clear();
  commands.clear();
  commands.batchmode = "n";
  tsi1.nc = nc;
  for (int k = 1; k <= nc; ++k) {
    tsi1.ident(k) = fixlen("core" + std::to_string(k), 8);
    tsi1.itab(k, ify) = 1900 + k;
    tsi1.itab(k, ily) = 1949 + 3 * k;
  }
  std::vector<int> pith(nc + 1, -777);
  const std::string answers = way == 0   ? "p.txt\nm\nn\n\n"
                              : way == 1 ? "p.txt\nm\nn\n(i5)\n"
                                         : "p.txt\nm\ny\n2\n2\n2\n\n";
  channels().open(logunits.luout, "out.txt", OpenStatus::fresh);
  const fuzz::Outcome o = fuzz::run(
      [&] {
        pith_offsets(pith.data(), nc, 2);
        check_pith_offsets(pith.data(), nc);
      },
      answers + std::string(6, '\n'));
  channels().close_all();

  FUZZ_CHECK(pith[nc] == -777, "nothing written beyond the offsets of nc series", o);
  if (way == 2 && o.screen.find("reformatted pith offset data") != std::string::npos &&
      o.screen.find("cannot save a copy") == std::string::npos)
    FUZZ_CHECK(records_of("p.txt_save") == before, "the reformatted file's former content is kept", o);
  if (o.stopped) {
    fuzz::check_stop(o);
    return 0;
  }
  int a0 = pith[0];
  for (int k = 0; k < nc; ++k) a0 = std::min(a0, pith[static_cast<std::size_t>(k)]);
  for (int k = 1; k <= nc; ++k) {
    const long long p = pith[static_cast<std::size_t>(k - 1)];
    FUZZ_CHECK(p >= 0, "offset of series " + std::to_string(k) + " at least 0", o);
    FUZZ_CHECK(p - a0 + tsi1.itab(k, ily) - tsi1.itab(k, ify) + 1 <= maxlen,
               "age rows of series " + std::to_string(k) + " within maxlen", o);
  }
  return 0;
}
