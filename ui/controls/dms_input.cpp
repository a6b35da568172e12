/*
 * Holds an angle as five whole-number fields and works out how keys change them and what each
 * field shows. set_value splits radians into the fields and get_value joins them again, while
 * table_ supplies the limits for latitude or longitude. key_down is the entry for keys and hands
 * those that type or erase to process_key. typed_field_ and typed_digits_ carry the typing from
 * one key to the next, and field_text reads them to show a half-typed number without padding.
 */
#include "ui/controls/dms_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace Kelo {

namespace {

// Latitude half, then longitude half.
const dms_input_fields::limits latlon_info[10] = {
    {90, 3, 0}, {59, 2, 0}, {59, 2, 0}, {999, 3, 1}, {1, 1, 0},
    {180, 3, 0}, {59, 2, 0}, {59, 2, 0}, {999, 3, 1}, {1, 1, 0},
};

int decimal_digits(std::int32_t v) {
  int n = 1;
  while (v >= 10) {
    v /= 10;
    ++n;
  }
  return n;
}

bool is_blank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f'; }

std::u16string trimmed(const std::u16string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && is_blank(s[b])) ++b;
  while (e > b && is_blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace

const std::array<std::u16string, 4> dms_input_fields::default_sign_chars = {u"N", u"S", u"E", u"W"};
const std::u16string dms_input_fields::default_format = u"%B%D\u00B0%B%M'%B%S . %I\"%B %L";

dms_input_fields::dms_input_fields() : table_(latlon_info), signs_(default_sign_chars) {}

void dms_input_fields::set_longitude(bool longitude) {
  // Only the limits and the pair of letters switch; the field values stay as they are.
  longitude_ = longitude;
  table_ = longitude ? latlon_info + 5 : latlon_info;
}

void dms_input_fields::set_sign_chars(const std::u16string& resource_text) {
  std::vector<std::u16string> parts;
  if (!resource_text.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t semi = resource_text.find(u';', start);
      parts.push_back(resource_text.substr(start, semi == std::u16string::npos ? std::u16string::npos : semi - start));
      if (semi == std::u16string::npos) break;
      start = semi + 1;
    }
  }
  // Parts past the fourth are ignored and an empty part counts: "N;S;E" has three and gives the
  // defaults, "N;S;E;" has four and leaves the west letter empty.
  if (parts.size() >= 4) {
    for (int i = 0; i < 4; ++i) signs_[i] = trimmed(parts[i]);
  } else {
    signs_ = default_sign_chars;
  }
}

void dms_input_fields::set_value(angle_2<double> a) {
  const double x = a.value * 57.29577951308232;
  // Rounding the whole count before splitting it lets a carry run through all the fields:
  // 0.99999999 degrees becomes 3600000 and shows as 1 degree 0 minutes 0 seconds, not as 59
  // minutes and 60 seconds.
  const double scaled = std::floor(std::fabs(x) * 3600000.0 + 0.5);
  // A NaN fails both comparisons; the count must fit its 32 bits.
  if (!(scaled >= 0.0 && scaled <= 4294967295.0)) {
    values_.fill(0);
    return;
  }
  const auto n = static_cast<std::uint32_t>(scaled);
  values_[hemisphere] = x < 0 ? 1 : 0;
  values_[degrees] = static_cast<std::int32_t>(n / 3600000u);
  values_[minutes] = static_cast<std::int32_t>((n / 60000u) % 60u);
  values_[seconds] = static_cast<std::int32_t>((n / 1000u) % 60u);
  values_[thousandths] = static_cast<std::int32_t>(n % 1000u);
}

angle_2<double> dms_input_fields::get_value() const {
  const double d = values_[degrees];
  double m = values_[minutes], s = values_[seconds], i = values_[thousandths];
  // At the largest degree the smaller fields do not count, so 90 degrees 30 minutes of latitude
  // reads as 90. The stored fields are not changed.
  if (values_[degrees] == table_[degrees].maximum) m = s = i = 0;
  double v = (d + m / 60.0 + s / 3600.0 + i / 3600000.0) * 0.017453292519943295;
  if (values_[hemisphere] == 1) v = -v;
  return {v};
}

bool dms_input_fields::set_valid(bool b, bool has_focus) {
  if (b == valid_) return false;
  if (!b) {
    if (has_focus) return false;
    values_.fill(0);
  }
  valid_ = b;
  return true;
}

std::u16string dms_input_fields::field_text(int f) const {
  if (!valid_ || f < 0 || f > hemisphere) return {};
  if (f == hemisphere) return signs_[(longitude_ ? 2 : 0) + (values_[hemisphere] ? 1 : 0)];
  // While a field is being typed its width is the number of digits typed: thousandths show "5"
  // after one key and "005" once typing ends. After a delete the width is 0 and the field is
  // blank.
  const int width = f == typed_field_ ? typed_digits_ : table_[f].digits;
  if (width <= 0) return {};
  char buf[64];
  std::snprintf(buf, sizeof buf, table_[f].zero_padded ? "%0*d" : "%*d", width, values_[f]);
  std::u16string out;
  for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

std::int32_t dms_input_fields::process_key(std::int32_t v, int key, int f, int previous) {
  const std::int32_t max = table_[f].maximum;
  if (key >= vk_numpad0 && key <= vk_numpad0 + 9) key = '0' + (key - vk_numpad0);
  if (key >= '0' && key <= '9') {
    const std::int32_t d = key - '0';
    std::int32_t answer = -1;
    // A digit is appended only if the last key was typed into the same field and the result fits;
    // otherwise it starts the number again. In minutes, 5 then 9 gives 59, and a further 3 would
    // give 593, so the field becomes 3.
    if (f == previous && static_cast<std::int64_t>(v) * 10 + d <= max)
      answer = v * 10 + d;
    else if (d <= max)
      answer = d;
    if (answer >= 0) {
      typed_digits_ = decimal_digits(answer);
      return answer;
    }
    return -1;
  }
  if (f == hemisphere) {
    const int pair = longitude_ ? 2 : 0;
    for (int i = 0; i < 2; ++i) {
      const std::u16string& s = signs_[pair + i];
      // The letter is compared with the key code itself, so only a sign of exactly one character
      // can be typed. The answer 0 or 1 is the value of the hemisphere field.
      if (s.size() == 1 && s[0] == key) {
        typed_digits_ = 1;
        return i;
      }
    }
    return -1;
  }
  if (key == vk_delete) {
    typed_digits_ = 0;
    return 0;
  }
  if (key == vk_back) {
    // Erasing the last digit leaves the value 0 but shows a blank field; 125 becomes 12 with two
    // digits.
    if (v < 10) {
      typed_digits_ = 0;
      return 0;
    }
    typed_digits_ = decimal_digits(v / 10);
    return v / 10;
  }
  return -1;
}

dms_input_fields::key_result dms_input_fields::key_down(int f, int key) {
  key_result r;
  if (f < 0 || f > hemisphere) return r;
  const int previous = typed_field_;
  // Cleared before the key is looked at, so arrows, Home, End and refused keys end the typing.
  // previous keeps the old state for process_key and for deciding on a repaint.
  typed_field_ = none;
  const std::int32_t v = values_[f];
  std::int64_t next;
  int typed = none;
  switch (key) {
    case vk_end: next = table_[f].maximum; break;
    case vk_home: next = 0; break;
    case vk_up:
    case vk_add: next = static_cast<std::int64_t>(v) + 1; break;
    case vk_down:
    case vk_subtract: next = static_cast<std::int64_t>(v) - 1; break;
    default: {
      const std::int32_t answer = process_key(v, key, f, previous);
      if (answer < 0) {
        r.repaint = previous != none;
        return r;
      }
      typed = f;
      next = answer;
    }
  }
  // Stepping stops at the limits and does not wrap or carry: 59 minutes stays 59 on an up key.
  next = std::clamp<std::int64_t>(next, 0, table_[f].maximum);
  const bool changed = next != v;
  typed_field_ = typed;
  if (changed || typed != previous) {
    values_[f] = static_cast<std::int32_t>(next);
    r.repaint = true;
  }
  if (!valid_) {
    valid_ = true;
    r.repaint = true;
  }
  // A repaint alone, such as the first key after an invalid state that leaves the value at 0, is
  // not reported as a change.
  r.notify = changed;
  return r;
}

bool dms_input_fields::end_input() {
  if (typed_field_ == none) return false;
  typed_field_ = none;
  return true;
}

bool dms_input_fields::focus_gained() {
  typed_field_ = none;
  if (valid_) return false;
  valid_ = true;
  return true;
}

int dms_input_fields::field_of_callback(const std::u16string& callback) {
  const std::size_t n = callback.size();
  return n >= 1 && n <= 5 ? static_cast<int>(n) - 1 : none;
}

std::u16string dms_input_fields::picker_format(const std::u16string& format,
                                               const std::function<int(const std::u16string&)>& text_width) {
  std::u16string out, pending;
  // Puts the collected literal text in single quotes, doubling any quote inside it, so that the
  // picker does not read its letters as date fields.
  auto close = [&] {
    if (pending.empty()) return;
    out.push_back(u'\'');
    for (char16_t c : pending) {
      if (c == u'\'') out.push_back(u'\'');
      out.push_back(c);
    }
    out.push_back(u'\'');
    pending.clear();
  };
  const int zero = text_width(u"0");
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char16_t c = format[i];
    if (c != u'%') {
      pending.push_back(c);
      continue;
    }
    // A lone "%" at the end is dropped.
    if (i + 1 >= format.size()) break;
    const char16_t k = format[++i];
    std::size_t letters = 0;
    switch (k) {
      case u'B':
        pending.push_back(u' ');
        // A blank only pads short separators.
        if (text_width(pending) >= 2 * zero) pending.pop_back();
        continue;
      case u'D': letters = 1; break;
      case u'M': letters = 2; break;
      case u'S': letters = 3; break;
      case u'I': letters = 4; break;
      case u'L': letters = 5; break;
      default: pending.push_back(k); continue;
    }
    close();
    // The length of the run names the field, and field_of_callback turns it back: XXX is length 3,
    // field 2, seconds. The format needs some literal text between two fields, or their runs would
    // join into one.
    out.append(letters, u'X');
  }
  close();
  return out;
}

}  // namespace Kelo
