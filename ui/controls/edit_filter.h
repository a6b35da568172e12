#pragma once
// The input filter of the library's edit control, kept apart from the window
// so that its rules are tested without one: which characters may be typed or
// pasted, case conversion, and the number shapes of numeric fields (sign,
// point with a fraction of limited length, exponent, digit-group commas,
// trailing percent). The typing and pasting steps work on an edit_target,
// the window's text, selection and limit, or a fake in tests.
#include <cstdint>
#include <string>

#include "ui/keloview_export.h"

namespace Kelo {

// What the filter reads and writes of an edit field.
class KELOVIEW_API edit_target {
 public:
  virtual ~edit_target() = default;
  virtual std::u16string text() const = 0;
  virtual void get_sel(int& start, int& end) const = 0;
  virtual int limit() const = 0;
  // Sets the whole text and puts the caret at a position (scrolled into view).
  virtual void set_text(const std::u16string& text, int caret) = 0;
  virtual void beep() = 0;
};

class KELOVIEW_API edit_filter {
 public:
  // Character classes of ASCII characters (the C run-time's).
  static constexpr std::uint32_t upper = 0x01, lower = 0x02, digit = 0x04, space = 0x08, punct = 0x10,
                                 control = 0x20, blank = 0x40, xdigit = 0x80, class_mask = 0xFF;
  static constexpr std::uint32_t ime_off = 0x100, half_katakana = 0x200, any_wide = 0x400, to_upper = 0x1000,
                                 to_lower = 0x2000;
  static constexpr std::uint32_t number_sign = 0x10000, number_point = 0x20000, number_exponent = 0x40000,
                                 number_percent = 0x80000, number_comma = 0x100000;
  static constexpr std::uint32_t number_style = 0x10000000, style_mask = 0xF0000000;
  enum style_kind { style_generic = 0, style_number = 1 };

  explicit edit_filter(std::uint32_t flags = 0, int digitLength = 0, int decimalLength = 0);

  void set_flags(std::uint32_t flags);
  void modify_flags(std::uint32_t remove, std::uint32_t add) { set_flags(add | (m_flags & ~remove)); }
  // Negative lengths become 0 (no limit).
  void set_digit_length(int digitLength, int decimalLength);

  std::uint32_t flags() const { return m_flags; }
  int style() const { return m_style; }
  int digit_length() const { return m_digitLength; }
  int decimal_length() const { return m_decimalLength; }
  // Nothing is filtered: no flag but the input method's.
  bool is_default() const { return (m_flags & ~ime_off) == 0; }
  bool input_method_off() const { return (m_flags & ime_off) != 0; }

  bool accepts_char(char16_t c) const;
  bool accepts_text(const std::u16string& text) const;
  // The characters the character rule accepts, in order.
  std::u16string reject_chars(const std::u16string& text) const;
  void convert_case(std::u16string& chars) const;

  // Replaces the selection with the characters when the result keeps the
  // style's shape; else beeps unless silent and changes nothing.
  bool update_text(edit_target& edit, std::u16string chars, bool silent) const;
  // A typed character: false leaves it to the edit field's own handling.
  // The full-width form of a number's character (a Japanese input method's
  // "３５．６") is taken as its ASCII character where the field refuses it.
  bool on_char(edit_target& edit, char16_t c) const;
  // A paste of the clipboard text, without the blanks around it, full-width
  // forms taken as on_char does: refused whole when the field refuses one
  // of its characters; else inserted at once, or one by one up to the first
  // that breaks the field's number shape or limit.
  void on_paste(edit_target& edit, const std::u16string& clip) const;

  // The C run-time's class bits of an ASCII character (0 from 128 on).
  static std::uint32_t ascii_class(char16_t c);

 private:
  struct PerStyleMethod {
    void (edit_filter::*set_flags)(std::uint32_t);
    bool (edit_filter::*accepts_char)(char16_t) const;
    bool (edit_filter::*accepts_text)(const std::u16string&) const;
  };
  static const PerStyleMethod m_methods[2];

  void set_flags_generic(std::uint32_t flags) { m_flags = flags; }
  void set_flags_number(std::uint32_t flags) { m_flags = flags | ime_off | digit; }
  bool accepts_char_generic(char16_t c) const;
  bool accepts_char_number(char16_t c) const;
  bool accepts_text_generic(const std::u16string&) const { return true; }
  bool accepts_text_number(const std::u16string& text) const;
  // The character, or its ASCII form when only that is accepted.
  char16_t fold(char16_t c) const;

  int m_style = style_generic;
  std::uint32_t m_flags = 0;
  int m_digitLength = 0;
  int m_decimalLength = 0;
};

}  // namespace Kelo
