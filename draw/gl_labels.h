#pragma once
// Icons and texts of the overlays, drawn facing the eye: each at the window
// point its position projects to, at that point's depth (so ground nearer
// the eye hides it), in its pixel size. Pictures and rendered texts are kept
// as textures while they are drawn. Needs a current GL 3.3 context and, for
// texts, the toolkit.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "draw/gl_camera.h"
#include "draw/gl_api.h"
#include "draw/gl_program.h"
#include "draw/gl_screen_quad.h"
#include "draw/kelodraw_export.h"
#include "draw/overlay_item.h"

namespace Kelo::draw {

// A text's picture: coverage of the text and of its shadow (one pixel
// down and right), RGBA in the text's and the shadow's colours.
KELODRAW_API overlay_image render_label(const overlay_item& text);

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

  gl_labels() = default;
  gl_labels(const gl_labels&) = delete;
  gl_labels& operator=(const gl_labels&) = delete;
  ~gl_labels();

  void draw(const std::vector<label>& labels, const gl_transform& transform, float depth_offset,
            label_layout& layout);
  void release_gl();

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
  texture* icon_texture(const overlay_item& item);
  texture* text_texture(const overlay_item& item);
  static GLuint upload(const overlay_image& image);

  std::map<const overlay_image*, texture> m_icons;
  std::map<std::u16string, texture> m_texts;
  gl_program m_program;
  gl_screen_quad m_quad;
  bool m_failed = false;
  uint64_t m_frame = 0;
};

}  // namespace Kelo::draw
