#pragma once
// Icons and texts of the overlays, drawn facing the eye: each at the window
// point its position projects to, at that point's depth (so ground nearer
// the eye hides it), in its pixel size. Pictures are kept as textures and
// rendered texts in shared atlas textures while they are drawn; a frame
// draws its quads from one buffer, a draw call for each run of quads on the
// same texture, as thousands of placemarks' labels would otherwise cost a
// draw call each. Needs a current GL 3.3 context and, for texts, the
// toolkit.
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw/gl_camera.h"
#include "draw/gl_api.h"
#include "draw/gl_program.h"
#include "draw/kelodraw_export.h"
#include "draw/overlay_item.h"

namespace Kelo::draw {

// Renders texts' pictures: coverage of the text and of its shadow (one
// pixel down and right), RGBA in the text's and the shadow's colours. It
// keeps the fonts and the measuring context between texts: making them is
// most of a short text's time.
class KELODRAW_API label_renderer {
 public:
  label_renderer();
  label_renderer(const label_renderer&) = delete;
  label_renderer& operator=(const label_renderer&) = delete;
  ~label_renderer();
  overlay_image render(const overlay_item& text);

 private:
  struct impl;
  std::unique_ptr<impl> m_impl;
};

// How a pane lays out its icons and texts: at a share of their size, and
// (for a small map among others) each only where it covers no label drawn
// before it and stays out of a window rectangle that another pane covers.
// One layout serves all the overlay sets of a pane, so their labels keep
// clear of each other too.
struct label_layout {
  struct box {
    float left = 0, top = 0, right = 0, bottom = 0;  // window pixels
    bool meets(const box& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
  };
  float scale = 1;
  bool declutter = false;
  box keep_out;  // empty: none
  std::vector<box> taken;
  // Texts not rendered yet are rendered until then, at least one a frame;
  // the others wait for a later frame (gl_labels::pending).
  std::chrono::steady_clock::time_point render_until = std::chrono::steady_clock::time_point::max();

  // Whether a label in this box may be drawn; a drawn one is taken.
  bool place(const box& b) {
    if (keep_out.right > keep_out.left && b.meets(keep_out)) return false;
    if (!declutter) return true;
    for (const box& t : taken)
      if (b.meets(t)) return false;
    taken.push_back(b);
    return true;
  }
};

class KELODRAW_API gl_labels {
 public:
  struct label {
    const overlay_item* item = nullptr;
    vec3 anchor;  // world position
  };

  gl_labels();
  gl_labels(const gl_labels&) = delete;
  gl_labels& operator=(const gl_labels&) = delete;
  ~gl_labels();

  void draw(const std::vector<label>& labels, const gl_transform& transform, float depth_offset,
            label_layout& layout);
  void release_gl();
  // Whether the last frame left texts out for its time (the layout's
  // render_until): a later frame draws them.
  bool pending() const { return m_pending; }

  // Pixels of the picture being drawn to a screen pixel: a picture for a
  // page at its resolution shows texts and icons at their size on the
  // screen, not at a third of it. 1 for the screen.
  static void set_picture_scale(float scale);

 private:
  struct texture {
    GLuint id = 0;
    int width = 0, height = 0;
    uint64_t frame = 0;
    std::shared_ptr<const overlay_image> image;  // keeps the key's address taken
  };
  // A rendered text in an atlas page: its texels' rectangle (a one-texel
  // border around it repeats its edge, as clamping a texture of its own
  // would); page -1 for an empty picture.
  struct text_entry {
    int page = -1;
    int x = 0, y = 0, width = 0, height = 0;
    uint64_t frame = 0;
  };
  // A texture of texts filled in shelves, left to right.
  struct atlas_page {
    GLuint id = 0;
    int width = 0, height = 0;
    int shelf_x = 0, shelf_y = 0, shelf_height = 0;
    int entries = 0;
  };
  // A quad as it goes into the frame's buffer.
  struct quad {
    float left, top, right, bottom, u0, v0, u1, v1, depth;
    const float* colour;
    GLuint texture;
  };
  texture* icon_texture(const overlay_item& item);
  // A text the frame lacked, rendered after its quads (the item lives
  // through the frame's draw).
  struct wanted_text {
    const overlay_item* item;
    float scale;
    std::u16string key;
  };
  // The text's entry (its key in `key`), rendered when `may_render`;
  // nullptr when it waits.
  const text_entry* text_picture(const overlay_item& item, std::u16string& key, bool may_render);
  overlay_image render_text(const overlay_item& item);
  void place_text(const overlay_image& image, text_entry& entry);
  // The texts rendered after the last frame go into the atlas.
  void take_ready_texts();
  // The frame's wanted texts: at least one, then more until `until` or
  // for as long as the commands before `drawn` are still being drawn.
  void render_wanted_texts(std::chrono::steady_clock::time_point until, GLsync drawn);
  void place_in_atlas(const overlay_image& image, text_entry& entry);
  void forget_text(const text_entry& entry);
  void draw_quads(const std::vector<quad>& quads);
  static GLuint upload(const overlay_image& image);

  std::map<const overlay_image*, texture> m_icons;
  std::map<std::u16string, text_entry> m_texts;
  std::vector<wanted_text> m_wanted;
  std::map<std::u16string, overlay_image> m_ready;
  std::vector<atlas_page> m_pages;
  std::unique_ptr<label_renderer> m_renderer;
  std::vector<quad> m_quads;
  std::vector<float> m_vertices;
  gl_program m_program;
  GLuint m_vao = 0, m_vbo = 0;
  bool m_failed = false;
  bool m_pending = false;
  uint64_t m_frame = 0;
};

}  // namespace Kelo::draw
