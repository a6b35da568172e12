#pragma once
// The value panels over the 3-D view: each panel's rows laid out in a
// caption column and a value column, drawn with the toolkit's text into a
// picture (the panel colour behind, the text colour on it), which goes to a
// texture drawn over the view's bottom-left corner. A panel's picture is
// drawn again only when its update reports a change. The tools' guidance and
// information texts are drawn the same way at the top-left corner.
#include <memory>
#include <vector>

#include "draw/gl_api.h"
#include "draw/gl_program.h"
#include "draw/gl_screen_quad.h"
#include "draw/gl_view.h"

namespace Kelo::draw {

// Measures with the toolkit's default GUI font (needs the toolkit).
class KELODRAW_API wx_glfont : public glfont_impl {
 public:
  wx_glfont();
  ~wx_glfont() override;
  size2i get_extent(const char16_t* text, int length = -1) const override;

 private:
  struct impl;
  std::unique_ptr<impl> m;
};

// Where a panel's texts go, in pixels from its top-left corner.
struct panel_layout {
  struct row {
    int y = 0;
    bool caption_only = false;
    CKeloString caption, value, extra;
  };
  int width = 0, height = 0;
  int value_x = 0;
  std::vector<row> rows;
};

// The layout of a panel's current texts; empty for a panel without rows.
KELODRAW_API panel_layout layout_panel(const glpanel_value& panel, const glfont_impl& font);

// The layout of a text panel: one row a line (lines end at line feeds).
KELODRAW_API panel_layout layout_text(const CKeloString& text, const glfont_impl& font);

class KELODRAW_API gl_panel_set {
 public:
  gl_panel_set();
  gl_panel_set(const gl_panel_set&) = delete;
  gl_panel_set& operator=(const gl_panel_set&) = delete;
  ~gl_panel_set();

  void add(const intrusive_ptr<glpanel_value>& panel);
  size_t size() const { return m_panels.size(); }
  // Updates every panel; true when any changed.
  bool update(const glpanel_context& context);
  // Every panel's picture is made again at the next draw (their owner
  // updated them itself).
  void invalidate();
  // The texts of a panel's picture as last drawn, rows joined by " | "
  // ("caption value"); empty before it was drawn.
  CKeloString drawn(size_t index) const;
  // Draws the panels over the bound framebuffer of the size.
  void draw(int width, int height, const view3d_colors& colors);
  // Draws the texts that are not empty as panels down from the top-left
  // corner, in the panel colours.
  void draw_texts(const CKeloString* texts, int count, int width, int height, const view3d_colors& colors);
  // Draws a text that is not empty as a panel in the bottom-right corner.
  // `bottom`: the lowest line the text may reach (the view's height, or
  // the top of what lies in the corner).
  void draw_corner_text(const CKeloString& text, int width, int height, int bottom, const view3d_colors& colors);
  void release_gl();

 private:
  struct entry;
  struct text_entry {
    CKeloString text;
    GLuint texture = 0;
    int width = 0, height = 0;
  };
  bool init();
  // Makes the entry's texture for the text; false when there is nothing to draw.
  bool prepare(text_entry& e, const CKeloString& text, const view3d_colors& colors);
  std::vector<text_entry*> texts_of_all() {
    std::vector<text_entry*> all{&m_corner};
    for (auto& e : m_texts) all.push_back(&e);
    return all;
  }
  bool begin_drawing(int width, int height);
  void end_drawing();
  void draw_quad(GLuint texture, int x, int y, int width, int height);
  GLuint make_texture(const panel_layout& layout, const view3d_colors& colors);
  std::vector<std::unique_ptr<entry>> m_panels;
  std::vector<text_entry> m_texts;
  text_entry m_corner;
  std::unique_ptr<wx_glfont> m_font;
  gl_program m_program;
  gl_screen_quad m_quad;
  bool m_failed = false;
};

extern const char* const panel_vertex_shader;
extern const char* const panel_fragment_shader;

}  // namespace Kelo::draw
