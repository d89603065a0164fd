/*
 * Turns typed answers into integers and measures how wide a written integer is, using forms such
 * as "(i3)". An answer passes through intfrm, which shifts it left and builds the form, and then
 * read_intform, which cuts out that width and converts it.
 */
#include "dialogue/intfields.h"

#include "platform/fields.h"

namespace tobrik {

void intfrm(std::string& text, std::string& form) {
  const std::size_t len = text.size();
  std::size_t lead = 0;
  while (lead < len && text[lead] == ' ') ++lead;
  // Leaves a blank answer untouched; its count of 0 gives "(i0)", which read_intform rejects.
  if (lead == len) lead = 0;  // all blank: no lead
  int count = 0;
  for (char c : text)
    if (c != ' ') ++count;
  if (lead > 0) {
    // count characters from the first non-blank one move to the front
    std::string moved = text.substr(lead, static_cast<std::size_t>(count));
    moved.resize(len, ' ');
    text = moved;
  }
  // For "  42 " the text is now "42   " and the form "(i2)".
  form = "(i" + std::to_string(count) + ")";
  form.resize(20, ' ');
}

void intfrm1(int value, std::string& form) {
  int w = 0;
  if (value >= 0 && value <= 9) w = 1;
  else if ((value >= -9 && value <= -1) || (value >= 10 && value <= 99)) w = 2;
  else if ((value >= -99 && value <= -10) || (value >= 100 && value <= 999)) w = 3;
  else if ((value >= -999 && value <= -100) || (value >= 1000 && value <= 9999)) w = 4;
  else if ((value >= -9999 && value <= -1000) || (value >= 10000 && value <= 99999)) w = 5;
  else if ((value >= -99999 && value <= -10000) || (value >= 100000 && value <= 999999)) w = 6;
  else if (value >= -999999 && value <= -100000) w = 7;
  form.assign(20, ' ');
  // The minus sign takes a place, so -99 needs "(i3)" like 100. Width 0 leaves the form blank.
  if (w > 0) form.replace(0, 4, "(i" + std::to_string(w) + ")");
}

bool read_intform(std::string_view text, std::string_view form, int& value) {
  // form is "(iN)" as intfrm builds it
  if (form.size() < 4 || form[0] != '(' || (form[1] != 'i' && form[1] != 'I')) return false;
  int w = 0;
  std::size_t p = 2;
  while (p < form.size() && form[p] >= '0' && form[p] <= '9') w = w * 10 + (form[p++] - '0');
  if (p >= form.size() || form[p] != ')' || w == 0) return false;
  const std::string_view field = text.substr(0, std::min<std::size_t>(w, text.size()));
  if (field.find_first_not_of(' ') == std::string_view::npos) return false;
  return read_i32(field, value);
}

// Works on a copy, because intfrm shifts its argument in place.
bool read_answer_int(std::string_view answer, int& value) {
  std::string text(answer), form;
  intfrm(text, form);
  return read_intform(text, form, value);
}

std::string int_text(long long value) { return std::to_string(value); }

}  // namespace tobrik
