/*
 * Measures rows of text, lets wxWidgets draw them into a bitmap, turns that into a texture and
 * draws it as a rectangle in window pixels counted from the top-left. Value panels keep their
 * texture until they are marked dirty, the other texts until their string changes. Each draw
 * method works between begin_drawing, which makes the program and font at first use, and
 * end_drawing, which puts the GL state back. Measuring and drawing both use the default GUI font;
 * with different fonts the texts would not fit their layout.
 */
#include "draw/gl_panels.h"

#include <wx/dcmemory.h>
#include <wx/wx.h>

#include <algorithm>

namespace Kelo::draw {

namespace {

wxString wx_text(const CKeloString& s) { return wxString::FromUTF8(to_utf8(s).c_str()); }

// In pixels: pad lies inside a panel's edge, gap between captions and values, margin between a
// panel and the view's edge, spacing between stacked panels.
constexpr int pad = 4, gap = 8, margin = 8, spacing = 6;

}  // namespace

struct wx_glfont::impl {
  wxFont font;
  wxBitmap bitmap{1, 1};
  wxMemoryDC dc;
  impl() : font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)) {
    // A memory DC needs a bitmap selected before it can measure text; one pixel is enough. The DC
    // is declared after the bitmap, so it is destroyed first and never holds a dead one.
    dc.SelectObject(bitmap);
    dc.SetFont(font);
  }
};

wx_glfont::wx_glfont() : m(std::make_unique<impl>()) {}
wx_glfont::~wx_glfont() = default;

size2i wx_glfont::get_extent(const char16_t* text, int length) const {
  if (!text) return {0, 0};
  CKeloString s(text);
  if (length >= 0 && length < s.GetLength()) s = s.Left(length);
  wxCoord w = 0, h = 0;
  // An empty text is measured as a space, so it has no width but still the height of a line.
  m->dc.GetTextExtent(s.IsEmpty() ? wxString(" ") : wx_text(s), &w, &h);
  return {s.IsEmpty() ? 0 : int32_t(w), int32_t(h)};
}

panel_layout layout_panel(const glpanel_value& panel, const glfont_impl& font) {
  panel_layout out;
  const int rows = panel.row_count();
  if (rows <= 0) return out;
  // A capital and a descender give the full line height. At 13 pixels a line takes 15, and three
  // rows make a panel 4 + 45 + 4 = 53 high.
  const int line = font.get_extent(u"Ag").cy + 2;
  const size2i caption = panel.caption_extent(font);
  out.value_x = pad + caption.cx + gap;
  int right = 0;
  for (int r = 0; r < rows; ++r) {
    panel_layout::row row;
    row.y = pad + r * line;
    row.caption_only = panel.is_caption(r);
    panel.caption(r, row.caption);
    if (row.caption_only) {
      // A row with only a caption may run on across the value column, so it widens the panel by
      // its own length and not from value_x.
      right = std::max(right, pad + font.get_extent(row.caption.GetString()).cx);
    } else {
      panel.value(r, row.value, glpanel_format{});
      panel.extra_value(r, row.extra);
      right = std::max(right, out.value_x + panel.value_extent(font, r).cx + panel.extra_value_extent(font, r).cx);
    }
    out.rows.push_back(row);
  }
  out.width = right + pad;
  out.height = pad * 2 + rows * line;
  return out;
}

panel_layout layout_text(const CKeloString& text, const glfont_impl& font) {
  panel_layout out;
  if (text.IsEmpty()) return out;
  const int line = font.get_extent(u"Ag").cy + 2;
  int start = 0, widest = 0;
  // "a\n\nb" gives the rows "a", "" and "b". For "a\n" the second pass starts at the text's end
  // and stops there, so no blank row is added; a text without a line feed ends because start moves
  // past its length.
  while (start <= text.GetLength()) {
    int end = text.Find(u'\n', start);
    if (end < 0) {
      if (start == text.GetLength() && !out.rows.empty()) break;  // after a closing line feed
      end = text.GetLength();
    }
    panel_layout::row row;
    row.y = pad + int(out.rows.size()) * line;
    row.caption_only = true;
    row.caption = text.Mid(start, end - start);
    widest = std::max(widest, font.get_extent(row.caption.GetString()).cx);
    out.rows.push_back(row);
    start = end + 1;
  }
  out.width = pad * 2 + widest;
  out.height = pad * 2 + int(out.rows.size()) * line;
  return out;
}

struct gl_panel_set::entry {
  intrusive_ptr<glpanel_value> panel;
  GLuint texture = 0;
  int width = 0, height = 0;
  bool dirty = true;
  CKeloString drawn;
};

gl_panel_set::gl_panel_set() = default;
gl_panel_set::~gl_panel_set() { release_gl(); }

void gl_panel_set::add(const intrusive_ptr<glpanel_value>& panel) {
  auto e = std::make_unique<entry>();
  e->panel = panel;
  m_panels.push_back(std::move(e));
}

// Every panel is asked, even after one has changed, since each must take in the new context. The
// dirty mark stays until a draw uses it, so updates between two draws are not lost.
bool gl_panel_set::update(const glpanel_context& context) {
  bool changed = false;
  for (auto& e : m_panels)
    if (e->panel->update(context)) {
      e->dirty = true;
      changed = true;
    }
  return changed;
}

void gl_panel_set::invalidate() {
  for (auto& e : m_panels) e->dirty = true;
}

CKeloString gl_panel_set::drawn(size_t index) const {
  return index < m_panels.size() ? m_panels[index]->drawn : CKeloString();
}

void gl_panel_set::release_gl() {
  for (auto& e : m_panels) {
    if (e->texture) glDeleteTextures(1, &e->texture);
    e->texture = 0;
    e->dirty = true;
  }
  // These entries need no dirty mark: prepare makes a missing texture again even when the text is
  // the same.
  for (text_entry* e : texts_of_all()) {
    if (e->texture) glDeleteTextures(1, &e->texture);
    e->texture = 0;
  }
  m_quad.release();
  m_program.release();
}

bool gl_panel_set::init() {
  if (m_program.id()) return true;
  // A failed build is remembered, so the shaders are not compiled again at each draw.
  if (m_failed) return false;
  std::string error;
  if (!m_program.build(panel_vertex_shader, panel_fragment_shader, error)) {
    m_failed = true;
    return false;
  }
  m_quad.make();
  return true;
}

void gl_panel_set::draw(int width, int height, const view3d_colors& colors) {
  if (m_panels.empty() || !begin_drawing(width, height)) return;
  // Panels stack upward, the first one added lowest. In a view 600 high the first ends at 592; if
  // it is 53 high it starts at 539, and the next one ends at 533.
  int bottom = height - margin;
  for (auto& e : m_panels) {
    if (e->dirty) {
      const panel_layout l = layout_panel(*e->panel, *m_font);
      if (e->texture) glDeleteTextures(1, &e->texture);
      e->texture = 0;
      e->width = l.width;
      e->height = l.height;
      // Cleared before the size is tested, so a panel without rows is not laid out again in each
      // frame; with no texture it is skipped and takes no room.
      e->dirty = false;
      e->drawn.Empty();
      for (const panel_layout::row& row : l.rows) {
        if (!e->drawn.IsEmpty()) e->drawn += u" | ";
        e->drawn += row.caption;
        if (!row.caption_only && !row.value.IsEmpty()) e->drawn += u" " + row.value;
      }
      if (l.width <= 0 || l.height <= 0) continue;
      e->texture = make_texture(l, colors);
    }
    if (!e->texture) continue;
    draw_quad(e->texture, margin, bottom - e->height, e->width, e->height);
    bottom -= e->height + spacing;
  }
  end_drawing();
}

void gl_panel_set::draw_texts(const CKeloString* texts, int count, int width, int height,
                              const view3d_colors& colors) {
  // Each index keeps its own slot and texture, and the list only grows. The same text at another
  // index is drawn into a new picture.
  if (m_texts.size() < size_t(std::max(count, 0))) m_texts.resize(size_t(count));
  bool any = false;
  for (int i = 0; i < count; ++i) any = any || !texts[i].IsEmpty();
  if (!any || !begin_drawing(width, height)) return;
  int top = margin;
  for (int i = 0; i < count; ++i) {
    text_entry& e = m_texts[size_t(i)];
    // An empty text gives up its slot's texture here and takes no room, so the texts after it move
    // up.
    if (!prepare(e, texts[i], colors)) continue;
    draw_quad(e.texture, margin, top, e.width, e.height);
    top += e.height + spacing;
  }
  end_drawing();
}

void gl_panel_set::draw_corner_text(const CKeloString& text, int width, int height, int bottom,
                                    const view3d_colors& colors) {
  if (text.IsEmpty() || !begin_drawing(width, height)) return;
  if (prepare(m_corner, text, colors))
    draw_quad(m_corner.texture, width - margin - m_corner.width, std::min(bottom, height) - margin - m_corner.height,
              m_corner.width, m_corner.height);
  end_drawing();
}

bool gl_panel_set::prepare(text_entry& e, const CKeloString& text, const view3d_colors& colors) {
  // The second test covers a texture lost to release_gl while the text stayed the same. An empty
  // text has no texture to make and is left alone.
  if (text != e.text || (!e.texture && !text.IsEmpty())) {
    if (e.texture) glDeleteTextures(1, &e.texture);
    e.texture = 0;
    e.text = text;
    const panel_layout l = layout_text(e.text, *m_font);
    e.width = l.width;
    e.height = l.height;
    if (l.width > 0 && l.height > 0) e.texture = make_texture(l, colors);
  }
  return e.texture && !e.text.IsEmpty();
}

// The depth test is off so that the scene's depths cannot hide the panels. When this returns false
// no state has been changed, and the callers leave without end_drawing.
bool gl_panel_set::begin_drawing(int width, int height) {
  if (!init()) return false;
  if (!m_font) m_font = std::make_unique<wx_glfont>();
  glDisable(GL_DEPTH_TEST);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(m_program.id());
  glUniform2f(m_program.uniform("u_viewport"), float(width), float(height));
  glUniform1i(m_program.uniform("u_texture"), 0);
  glActiveTexture(GL_TEXTURE0);
  return true;
}

void gl_panel_set::end_drawing() {
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

void gl_panel_set::draw_quad(GLuint texture, int x, int y, int width, int height) {
  glBindTexture(GL_TEXTURE_2D, texture);
  m_quad.draw(float(x), float(y), float(x + width), float(y + height));
}

// The colours are mixed into the pixels, so a kept picture shows new colours only once it is made
// again. The caller owns the texture and deletes it.
GLuint gl_panel_set::make_texture(const panel_layout& l, const view3d_colors& colors) {
  // White text on black: the grey is the text's coverage.
  wxBitmap bitmap(l.width, l.height, 24);
  {
    // The inner block ends the DC's life, and so frees the bitmap, before the bitmap is converted
    // to an image.
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    dc.SetTextForeground(*wxWHITE);
    for (const auto& row : l.rows) {
      dc.DrawText(wx_text(row.caption), pad, row.y);
      if (row.caption_only) continue;
      dc.DrawText(wx_text(row.value), l.value_x, row.y);
      wxCoord w = 0, h = 0;
      dc.GetTextExtent(wx_text(row.value), &w, &h);
      // The extra text follows directly on the value, so its place depends on the value's width in
      // this row.
      dc.DrawText(wx_text(row.extra), l.value_x + w, row.y);
    }
  }
  const wxImage image = bitmap.ConvertToImage();
  std::vector<uint8_t> rgba(size_t(l.width) * l.height * 4);
  const unsigned char* grey = image.GetData();
  for (size_t i = 0; i < size_t(l.width) * l.height; ++i) {
    // One channel is enough for grey. Half coverage between a text of 1.0 and a panel of 0.2 gives
    // 0.6, stored as 153. Alpha is mixed in the same way, so solid text can stand on a see-through
    // panel.
    const float c = grey[i * 3] / 255.0f;
    for (int k = 0; k < 4; ++k)
      rgba[i * 4 + size_t(k)] =
          uint8_t(std::clamp((c * colors.panel_text[k] + (1 - c) * colors.panel[k]) * 255.0f + 0.5f, 0.0f, 255.0f));
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, l.width, l.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // The default minifying filter expects mipmaps, which are not made here, and the texture would
  // be incomplete. Nearest also keeps the text sharp at one texel a pixel.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

// Pixel rows count down while clip space counts up, hence the reversed y: pixel (0, 0) becomes
// (-1, 1), and the middle of the view becomes (0, 0).
const char* const panel_vertex_shader = R"(#version 330 core
layout(location = 0) in vec2 a_pixel;
layout(location = 1) in vec2 a_uv;
uniform vec2 u_viewport;
out vec2 v_uv;
void main() {
  gl_Position = vec4(a_pixel.x / u_viewport.x * 2.0 - 1.0, 1.0 - a_pixel.y / u_viewport.y * 2.0, 0.0, 1.0);
  v_uv = a_uv;
}
)";

const char* const panel_fragment_shader = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv); }
)";

}  // namespace Kelo::draw
