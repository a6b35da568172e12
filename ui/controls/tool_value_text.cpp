#include "ui/controls/tool_value_text.h"

#include <cstdio>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/text_utils.h"

namespace Kelo {

namespace {

std::u16string ascii(const char* s) {
  std::u16string out;
  // Going through unsigned char stops bytes above 0x7F from being sign-extended.
  for (; *s; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

std::u16string without_commas(std::u16string text) {
  std::u16string out;
  for (char16_t c : text)
    if (c != u',') out += c;
  return out;
}

}  // namespace

std::u16string FormatToolComboValue(int value, bool commas, bool percent) {
  std::u16string text;
  if (commas) {
    char16_t buffer[32] = {};
    text = format_comma(static_cast<std::int32_t>(value), buffer, 32);
  } else {
    // Enough for the longest 32-bit value, "-2147483648", with its terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    text = ascii(buffer);
  }
  if (percent) text += u'%';
  return text;
}

bool ParseToolComboValue(const std::u16string& text, int& value) {
  std::u16string t = text.size() > 255 ? text.substr(0, 255) : text;
  // One trailing "%" (after any blanks) is dropped.
  std::size_t end = t.find_last_not_of(u" \t");
  // Blanks after the sign stay in the text, and "50%%" loses just the last one.
  if (end != std::u16string::npos && t[end] == u'%') t.erase(end, 1);
  t = without_commas(t);
  int v = 0;
  if (!parse_number(t.c_str(), v) || v < 0) return false;
  value = v;
  return true;
}

std::u16string FormatToolEditValue(double value, int decimals) {
  // The largest double has 309 integer digits, which leaves about 88 decimals before snprintf cuts
  // the text.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals < 0 ? 0 : decimals, value);
  return ascii(buffer);
}

bool ParseToolEditValue(const std::u16string& text, double& value) {
  const std::u16string t = without_commas(text.size() > 1023 ? text.substr(0, 1023) : text);
  double v = 0;
  if (!parse_number(t.c_str(), v)) return false;
  value = v;
  return true;
}

std::u16string ToolComboSample(int digits, bool commas, bool percent) {
  // Seven digits with commas give 2 separators, so the sample is 7 + 2 + 1 = 10 zeros.
  const int separators = commas && digits > 0 ? (digits - 1) / 3 : 0;
  std::u16string s(static_cast<std::size_t>(std::max(digits, 0) + separators + 1), u'0');
  if (percent) s += u'%';
  return s;
}

std::u16string ToolEditSample(int integerDigits) {
  return std::u16string(static_cast<std::size_t>(std::max(integerDigits, 0) + 2), u'0');
}

tool_field_extent ToolComboExtent(kwin::SIZE label, kwin::SIZE sample) {
  tool_field_extent e;
  e.label = {4, 0, 4 + label.cx, label.cy};
  // The field is 24 pixels wider than the sample: label 30 and sample 40 give a field from 38 to
  // 102 and a width of 106.
  e.field = {8 + label.cx, 0, 32 + label.cx + sample.cx, sample.cy};
  e.width = 36 + label.cx + sample.cx;
  return e;
}

tool_field_extent ToolEditExtent(kwin::SIZE label, kwin::SIZE sample) {
  tool_field_extent e;
  e.label = {4, 0, 4 + label.cx, label.cy};
  e.field = {8 + label.cx, 0, 8 + label.cx + sample.cx, sample.cy};
  e.width = 12 + label.cx + sample.cx;
  return e;
}

}  // namespace Kelo
