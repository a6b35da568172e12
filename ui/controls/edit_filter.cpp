/*
 * Filters what enters an edit field, whether typed or pasted. The style bits select a row of
 * member functions, so the same public calls follow either the generic rules or the number rules.
 * Input passes two gates: on_char and on_paste test single characters, then update_text builds the
 * text that would result and tests its shape as a whole. The field is written only after both
 * gates pass. Text, selection and limit are read anew from the edit_target for each insertion, so
 * the filter holds nothing but its settings.
 */
#include "ui/controls/edit_filter.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>

#include "kernel/foundation/parse.h"
#include "platform/ui/data_exchange.h"

namespace Kelo {

namespace {

// The wide classification of a character beyond ASCII: upper, lower, digit,
// punctuation, blank, alphabetic or merely defined. Read under a UTF-8
// locale of its own, so that the process locale does not change it.
bool wide_defined(char16_t c) {
  // Created once on first use and kept for the life of the process. If the locale cannot be had,
  // the test further down accepts the character instead of blocking all wide input.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // A half of a surrogate pair stands for a defined character beyond the
  // basic plane; the other half follows.
  if (c >= 0xD800 && c < 0xE000) return true;
  if (c < 0xA0 || c == 0xFFFE || c == 0xFFFF) return false;
  const auto w = static_cast<wint_t>(c);
  if (!utf8) return true;
  return iswgraph_l(w, utf8) || iswblank_l(w, utf8) || iswalpha_l(w, utf8) || iswpunct_l(w, utf8);
}

}  // namespace

// Indexed by m_style, so the rows must stay in the order of style_kind: generic first, number
// second.
const edit_filter::PerStyleMethod edit_filter::m_methods[2] = {
    {&edit_filter::set_flags_generic, &edit_filter::accepts_char_generic, &edit_filter::accepts_text_generic},
    {&edit_filter::set_flags_number, &edit_filter::accepts_char_number, &edit_filter::accepts_text_number},
};

std::uint32_t edit_filter::ascii_class(char16_t c) {
  if (c >= 128) return 0;
  if (c == 0x7F) return control;
  if (c < 0x20) return (c >= 0x09 && c <= 0x0D) ? control | space : control;
  if (c == u' ') return space | blank;
  if (c >= u'0' && c <= u'9') return digit | xdigit;
  if (c >= u'A' && c <= u'Z') return c <= u'F' ? upper | xdigit : upper;
  if (c >= u'a' && c <= u'z') return c <= u'f' ? lower | xdigit : lower;
  return punct;
}

edit_filter::edit_filter(std::uint32_t flags, int digitLength, int decimalLength) {
  set_digit_length(digitLength, decimalLength);
  set_flags(flags);
}

// All the style bits must match number_style; another combination falls back to the generic rules.
// The number row's setter also adds digit and ime_off, so flags() may return more than was passed
// in.
void edit_filter::set_flags(std::uint32_t flags) {
  m_style = (flags & style_mask) == number_style ? style_number : style_generic;
  (this->*m_methods[m_style].set_flags)(flags);
}

void edit_filter::set_digit_length(int digitLength, int decimalLength) {
  m_digitLength = std::max(digitLength, 0);
  m_decimalLength = std::max(decimalLength, 0);
}

bool edit_filter::accepts_char(char16_t c) const { return (this->*m_methods[m_style].accepts_char)(c); }

bool edit_filter::accepts_text(const std::u16string& text) const {
  return (this->*m_methods[m_style].accepts_text)(text);
}

// any_wide is tested before half_katakana, so with both set the wider rule decides.
bool edit_filter::accepts_char_generic(char16_t c) const {
  if (c < 128) return (ascii_class(c) & m_flags & class_mask) != 0;
  if (m_flags & any_wide) return wide_defined(c);
  if (m_flags & half_katakana) return c >= 0xFF61 && c <= 0xFF9F;
  return false;
}

bool edit_filter::accepts_char_number(char16_t c) const {
  if (accepts_char_generic(c)) return true;
  switch (c) {
    case u'%': return (m_flags & number_percent) != 0;
    case u'+':
    case u'-': return (m_flags & number_sign) != 0;
    case u',': return (m_flags & number_comma) != 0;
    case u'.': return (m_flags & number_point) != 0;
    case u'E':
    case u'e': return (m_flags & number_exponent) != 0;
    default: return false;
  }
}

// Walks the text once from left to right and accepts it only if the walk reaches the end.
// Unfinished numbers such as "", "-" or "1e" must pass, because the text is tested after each
// typed character.
bool edit_filter::accepts_text_number(const std::u16string& text) const {
  const char16_t* p = skip_white(text.c_str());
  if ((m_flags & number_sign) && (*p == u'+' || *p == u'-')) ++p;
  const int L = m_digitLength, D = m_decimalLength;
  int budget = L;
  // The total length covers the fraction and its point: with L = 6 and D = 2, 6 - 2 - 1 leaves 3
  // integer digits, so "123.45" passes and "1234" does not.
  if (m_flags & number_point) budget = L - D - (D > 0 ? 1 : 0);
  int integerDigits = 0;
  for (;;) {
    const int n = count_digits(p);
    integerDigits += n;
    if (L > 0 && integerDigits > budget) return false;
    p += n;
    // Commas are not counted as digits and group sizes are not checked: "1,234" counts 4 digits.
    // Only two commas in a row are refused.
    if ((m_flags & number_comma) && *p == u',') {
      ++p;
      if (*p == u',') return false;
      continue;
    }
    break;
  }
  if (m_flags & number_point) {
    int fractionDigits = 0;
    if (*p == u'.') {
      ++p;
      fractionDigits = count_digits(p);
      if (D > 0 && fractionDigits > D) return false;
      p += fractionDigits;
    }
    // An exponent needs a digit before it, in the integer or the fraction, and has at most three
    // digits of its own.
    if ((m_flags & number_exponent) && integerDigits + fractionDigits > 0 && (*p == u'E' || *p == u'e')) {
      ++p;
      if (*p == u'+' || *p == u'-') ++p;
      const int e = count_digits(p);
      if (e > 3) return false;
      p += e;
    }
  }
  if ((m_flags & number_percent) && *p == u'%') ++p;
  p = skip_white(p);
  return *p == 0;
}

std::u16string edit_filter::reject_chars(const std::u16string& text) const {
  std::u16string out;
  for (char16_t c : text)
    if (accepts_char(c)) out.push_back(c);
  return out;
}

// Changes ASCII letters only, and to_upper wins when both flags are set. The length stays the
// same, which update_text relies on for the room and the caret.
void edit_filter::convert_case(std::u16string& chars) const {
  if (m_flags & to_upper) {
    for (char16_t& c : chars)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  } else if (m_flags & to_lower) {
    for (char16_t& c : chars)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
}

bool edit_filter::update_text(edit_target& edit, std::u16string chars, bool silent) const {
  const std::u16string text = edit.text();
  const int n = static_cast<int>(text.size());
  int start = 0, end = 0;
  edit.get_sel(start, end);
  start = std::clamp(start, 0, n);
  end = std::clamp(std::max(end, start), start, n);
  // Room counts the selection as already gone: with limit 5, text "abcd" and two characters
  // selected, 5 - (4 - 2) = 3 fit. Longer input is cut to that, and refused only when nothing
  // fits.
  const long long room = static_cast<long long>(edit.limit()) - (n - (end - start));
  if (static_cast<long long>(chars.size()) > room) {
    if (room < 1) {
      if (!silent) edit.beep();
      return false;
    }
    chars.resize(static_cast<std::size_t>(room));
  }
  convert_case(chars);
  std::u16string next = text.substr(0, static_cast<std::size_t>(start));
  next += chars;
  next += text.substr(static_cast<std::size_t>(end));
  // The whole resulting text is tested, since a character fine by itself may break the shape where
  // it lands, such as a second point.
  if (!accepts_text(next)) {
    if (!silent) edit.beep();
    return false;
  }
  edit.set_text(next, start + static_cast<int>(chars.size()));
  return true;
}

char16_t edit_filter::fold(char16_t c) const {
  if (accepts_char(c)) return c;
  const char16_t narrow = kwin::NumberCharOf(c);
  return accepts_char(narrow) ? narrow : c;
}

// Returning false for control characters leaves keys such as Backspace to the edit field. A
// refused character still returns true, so that the field does not insert it after the beep.
bool edit_filter::on_char(edit_target& edit, char16_t c) const {
  if (is_default() || c < 32 || c == 127) return false;
  c = fold(c);
  if (accepts_char(c))
    update_text(edit, std::u16string(1, c), false);
  else
    edit.beep();
  return true;
}

void edit_filter::on_paste(edit_target& edit, const std::u16string& clip) const {
  // The blanks a copied line brings along are no part of what was copied.
  std::size_t from = 0, to = clip.size();
  while (from < to && (ascii_class(clip[from]) & space)) ++from;
  while (to > from && (ascii_class(clip[to - 1]) & space)) --to;
  std::u16string chars;
  for (std::size_t i = from; i < to; ++i) chars.push_back(fold(clip[i]));
  // A text with a character the field refuses is refused whole: dropping
  // the character would make another value of it.
  if (chars.empty() || reject_chars(chars) != chars) {
    edit.beep();
    return;
  }
  if (update_text(edit, chars, true)) return;
  // Reached when the text as a whole did not fit. With two decimals allowed, "12.345" pasted into
  // an empty field enters as "12.34"; the 5 beeps and ends the loop.
  for (char16_t c : chars)
    if (!update_text(edit, std::u16string(1, c), false)) break;
}

}  // namespace Kelo
