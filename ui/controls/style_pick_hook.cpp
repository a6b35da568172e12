/*
 * Turns font numbers into display names and weights, and forwards style picks to one process-wide
 * function pointer, which a caller installs and can put back later from the returned old value.
 */
#include "ui/controls/style_pick_hook.h"

#include <cstdio>

namespace Kelo {

namespace {
style_picker_fn g_picker = nullptr;
}

std::u16string get_shape_font_name(font_type font) {
  // Two faces in five sizes, regular and bold, as the layer files number them.
  static const char16_t* const faces[] = {u"Gothic", u"Mincho"};
  static const int sizes[] = {8, 9, 10, 12, 14};
  char buf[32];
  if (font < 0 || font >= 20) {
    std::snprintf(buf, sizeof buf, "Font %d", static_cast<int>(font));
    std::u16string out;
    for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
    return out;
  }
  // Font 13 has face 13 / 10 = 1 and size index 13 / 2 % 5 = 1, so it reads "Mincho 9"; odd
  // numbers are the bold ones.
  std::snprintf(buf, sizeof buf, " %d", sizes[(font / 2) % 5]);
  std::u16string name = faces[font / 10];
  for (const char* p = buf; *p; ++p) name.push_back(static_cast<char16_t>(*p));
  return name;
}

bool get_shape_font_bold(font_type font) { return font >= 0 && font % 2 == 1; }

style_picker_fn SetStylePicker(style_picker_fn picker) {
  const style_picker_fn old = g_picker;
  g_picker = picker;
  return old;
}

int RunStylePicker(kwin::CWnd* owner, style_pick_kind kind, style_pick_request& request) {
  return g_picker ? g_picker(owner, kind, request) : kwin::IDCANCEL;
}

}  // namespace Kelo
