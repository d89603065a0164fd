// The integer fields: every line of the input is a typed answer read by
// `intfrm`/`read_intform` (`read_answer_int`), and a fixed-column field read
// by `read_i` and `read_i32`.
//
// intfrm keeps the answer's length and gives a 20-character "(iN)" form
// with N its non-blank characters; a value read writes back (`int_text`,
// and through its `intfrm1` form when it has one) and reads again as
// itself; read_i32 reads what read_i reads when it fits 32 bits, and
// nothing else; a value written with `fi` in a field wide enough reads back.
#include <climits>
#include <cstdint>
#include <string>

#include "dialogue/intfields.h"
#include "fuzz/harness.h"
#include "platform/fields.h"

using namespace tobrik;

namespace {

void check_answer(const std::string& answer) {
  const fuzz::Outcome none;
  std::string text = answer, form;
  intfrm(text, form);
  FUZZ_CHECK(text.size() == answer.size(), "intfrm keeps the answer's length", none);
  FUZZ_CHECK(form.size() == 20 && form.rfind("(i", 0) == 0, "intfrm gives a 20-character (iN) form", none);
  std::size_t nonblank = 0;
  for (char c : answer)
    if (c != ' ') ++nonblank;
  FUZZ_CHECK(form.substr(0, form.find(')') + 1) == "(i" + std::to_string(nonblank) + ")",
             "the form's width is the count of non-blank characters", none);

  int v = 0;
  if (!read_answer_int(answer, v)) return;
  const std::string t = int_text(v);
  int back = 0;
  FUZZ_CHECK(read_answer_int(t, back) && back == v, "the value read writes back and reads as itself (" + t + ")", none);
  std::string f1;
  intfrm1(v, f1);
  FUZZ_CHECK(f1.size() == 20, "intfrm1 gives 20 characters", none);
  if (v >= -999999 && v <= 999999) {
    FUZZ_CHECK(f1.substr(0, 4) == "(i" + std::to_string(t.size()) + ")", "intfrm1 is the narrowest form (" + t + ")", none);
    FUZZ_CHECK(read_intform(t, f1, back) && back == v, "the narrowest form reads the value back (" + t + ")", none);
  } else {
    FUZZ_CHECK(f1 == std::string(20, ' '), "no form beyond six digits", none);
  }
}

void check_field(const std::string& field) {
  const fuzz::Outcome none;
  long long wide = 0;
  int narrow = 0;
  const bool w = read_i(field, wide);
  const bool n = read_i32(field, narrow);
  if (n) FUZZ_CHECK(w && wide == narrow, "read_i32 reads what read_i reads", none);
  if (w && wide >= INT_MIN && wide <= INT_MAX) FUZZ_CHECK(n, "read_i32 reads a 32-bit value read_i reads", none);
  if (w && !n) FUZZ_CHECK(wide < INT_MIN || wide > INT_MAX, "read_i32 refuses only values beyond 32 bits", none);
  if (w) {
    long long back = 0;
    const std::string out = fi(wide, 21);
    FUZZ_CHECK(read_i(out, back) && back == wide, "a value read writes with fi and reads back (" + out + ")", none);
  }
}

}  // namespace

int tobrik::fuzz::one_input(const std::uint8_t* data, std::size_t size) {
  const std::string in = fuzz::as_text(data, size);
  std::size_t b = 0;
  while (b <= in.size()) {
    std::size_t e = in.find('\n', b);
    if (e == std::string::npos) e = in.size();
    const std::string line = in.substr(b, e - b);
    check_answer(line);
    check_field(line);
    b = e + 1;
  }
  return 0;
}
