#pragma once
// The fields of the degrees-minutes-seconds input kept apart from the picker
// window, so that its key rules and conversions are tested without one:
// degrees, minutes, seconds, thousandths of a second and a hemisphere letter,
// the field texts the picker shows, and the picker format built from the
// user-facing one.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/foundation/value_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API dms_input_fields {
 public:
  enum field : int { degrees = 0, minutes = 1, seconds = 2, thousandths = 3, hemisphere = 4, none = 5 };

  struct limits {
    std::int32_t maximum;
    std::int32_t digits;
    std::int32_t zero_padded;
  };

  // Virtual-key codes the picker hands over.
  static constexpr int vk_back = 0x08, vk_end = 0x23, vk_home = 0x24, vk_up = 0x26, vk_down = 0x28,
                       vk_delete = 0x2E, vk_numpad0 = 0x60, vk_add = 0x6B, vk_subtract = 0x6D;

  // "N", "S", "E", "W": used when the resource gives no four letters.
  static const std::array<std::u16string, 4> default_sign_chars;
  // The user-facing format used when the resource text is empty.
  static const std::u16string default_format;

  // Latitude at construction.
  dms_input_fields();

  // Chooses the longitude limits and the east/west letters, or latitude and north/south.
  void set_longitude(bool longitude);
  bool is_latitude() const { return !longitude_; }
  int max_degrees() const { return table_[degrees].maximum; }
  const limits& field_limits(int f) const { return table_[f]; }

  // From the resource text: four ";"-separated letters, trimmed; otherwise the defaults.
  void set_sign_chars(const std::u16string& resource_text);
  const std::u16string& sign_char(int index) const { return signs_[index]; }

  std::int32_t value(int f) const { return values_[f]; }
  int typed_field() const { return typed_field_; }
  int typed_digits() const { return typed_digits_; }
  bool valid() const { return valid_; }

  // Radians. A NaN or an angle whose count of thousandths of a second does
  // not fit 32 bits sets every field to 0.
  void set_value(angle_2<double> a);
  angle_2<double> get_value() const;

  // False while the control has the focus is refused; false otherwise clears
  // the values. Answers whether the control must repaint.
  bool set_valid(bool b, bool has_focus);

  // The text the picker shows in a field.
  std::u16string field_text(int f) const;

  struct key_result {
    bool repaint = false;
    bool notify = false;
  };
  // A key pressed on a field of the picker.
  key_result key_down(int f, int key);

  // The new value for a typed key, or -1 when no rule takes it; sets the
  // typed-digit count.
  std::int32_t process_key(std::int32_t v, int key, int f, int previous);

  // Ends the typing of a field; answers whether anything changed.
  bool end_input();
  // Gaining the focus: ends the typing and makes the control valid; answers
  // whether it was invalid (the caller repaints and notifies).
  bool focus_gained();

  // The field a callback text of the picker stands for: lengths 1 to 5 are
  // fields 0 to 4, anything else none.
  static int field_of_callback(const std::u16string& callback);

  // The picker format for a user-facing format; text_width measures a text
  // in the control's font.
  static std::u16string picker_format(const std::u16string& format,
                                      const std::function<int(const std::u16string&)>& text_width);

 private:
  const limits* table_;
  bool longitude_ = false;
  std::array<std::int32_t, 5> values_{};
  std::array<std::u16string, 4> signs_;
  int typed_field_ = none;
  int typed_digits_ = 0;
  bool valid_ = true;
};

}  // namespace Kelo
