#pragma once
// A text drawn at a position of the view, with a pixel offset, a font and a
// colour.
#include <string>

#include "draw/glshape.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/latlon.h"

namespace Kelo {

class KELODRAW_API gls_text : public glshape {
 public:
  static intrusive_ptr<gls_text> create(glsRenderOrder order);
  bool set_text(view3d* view, const latlonalt& position, const char16_t* text, const point2i& offset = {0, 0});
  void set_font(const char16_t* face, int32_t size, bool bold);
  void set_text_color(const color_4<unsigned char>& color);
  // A plate of this colour behind the text (transparent: none, the text
  // drawn with a shadow instead).
  void set_back_color(const color_4<unsigned char>& color);
  void clear();

  const std::u16string& text() const { return m_text; }
  const latlonalt& position() const { return m_position; }
  const point2i& offset() const { return m_offset; }
  const std::u16string& font_face() const { return m_face; }
  int32_t font_size() const { return m_size; }
  bool font_bold() const { return m_bold; }
  // The text facing the eye, its size in points at 96 dots per inch.
  void geometry(std::vector<draw::overlay_item>& out) const override;

 private:
  std::u16string m_text;
  latlonalt m_position{0, 0, 0};
  point2i m_offset{0, 0};
  std::u16string m_face;
  int32_t m_size = 9;
  bool m_bold = false;
  color_4<unsigned char> m_color{255, 255, 255, 255};
  color_4<unsigned char> m_back{0, 0, 0, 0};
};

}  // namespace Kelo
