#pragma once
// The popups that pick a style value for list cells (the colour picker, the
// line, fill, font and marker style panels) are reached through one hook,
// so that lists work, and are tested with a scripted picker, whichever
// popups the program has. A picker runs modally with its top-left corner at
// a screen point, starts at the request's value and answers IDOK with the
// chosen value in the request.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/window.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPropertyPanel;

// A font of the shape styles (the drawing library's font table).
using font_type = std::int32_t;
KELOVIEW_API std::u16string get_shape_font_name(font_type font);
KELOVIEW_API bool get_shape_font_bold(font_type font);

enum class style_pick_kind { colour, line, fill, font, marker };

struct style_pick_request {
  kwin::POINT screen;
  // Placed along a screen rectangle instead (alignment 0 below it, 1 beside
  // it), as the property panels place themselves.
  bool anchored = false;
  kwin::RECT anchor{};
  int alignment = 0;
  // Runs the popup modally in place of its own DoModal (a grid's do_modal).
  std::function<std::intptr_t(CKeloPropertyPanel&)> run;
  // Colour: the value, whether alpha is offered (the transparency slider),
  // whether a no-colour button is offered and whether no colour is chosen.
  color_4<unsigned char> colour{255, 255, 255, 255};
  bool alpha = false;
  bool no_select_button = false;
  bool no_selection = false;
  // Line style panel: a no-line entry, alpha.
  shape_line_style line{0, 1, {0, 0, 0, 255}};
  bool null_line = false;
  shape_fill_style fill{0, 40, {255, 255, 255, 255}};
  font_type font = 10;
  // Marker panel: the markers offered (bit k offers marker k) and the value.
  unsigned markers = ~0u;
  int marker = 11;
  int width = 0;  // the panel's width when fixed (markers: 50)
};

using style_picker_fn = int (*)(kwin::CWnd* owner, style_pick_kind kind, style_pick_request& request);
// Returns the previous picker; null removes it.
KELOVIEW_API style_picker_fn SetStylePicker(style_picker_fn picker);
// IDCANCEL without a picker.
KELOVIEW_API int RunStylePicker(kwin::CWnd* owner, style_pick_kind kind, style_pick_request& request);

}  // namespace Kelo
