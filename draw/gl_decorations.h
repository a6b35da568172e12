#pragma once
// The view's own decorations over each split pane: the compass in the
// top-right corner, the scale bar at the bottom centre and the look-at mark
// where the pane's target lies. Each is a small picture drawn with the
// toolkit and kept as a texture until what it shows changes. Needs a
// current GL 3.3 context.
#include <string>
#include <vector>

#include "draw/gl_api.h"
#include "draw/gl_program.h"
#include "draw/gl_screen_quad.h"
#include "draw/kelodraw_export.h"

namespace Kelo::draw {

struct decorated_pane {
  int left = 0, top = 0, width = 0, height = 0;  // window pixels from the top-left corner
  bool compass = false;
  int compass_type = 0;  // 0 small, 1 middle, 2 large
  double north = 0;      // clockwise from the screen's up, radians
  double scale_metres = 0, scale_pixels = 0;  // no bar while 0
  bool lookat = false;
  double lookat_x = 0, lookat_y = 0;
};

class KELODRAW_API gl_decorations {
 public:
  gl_decorations() = default;
  gl_decorations(const gl_decorations&) = delete;
  gl_decorations& operator=(const gl_decorations&) = delete;
  ~gl_decorations();

  void draw(const std::vector<decorated_pane>& panes, int width, int height);
  // A frame of this many pixels around a rectangle (window pixels from the
  // top-left corner): a dark outer line and light ones inside it, so it
  // shows on any ground.
  void draw_frame(int left, int top, int frame_width, int frame_height, int thickness, int width, int height);
  void release_gl();

 private:
  struct picture {
    GLuint texture = 0;
    int width = 0, height = 0;
    std::u16string key;  // what it shows
  };
  // Sets the GL state the pictures are drawn in, and puts it back.
  bool begin(int width, int height);
  void end();
  void put(picture& p, int x, int y);
  picture m_compass[3];
  picture m_scale;
  picture m_mark;
  picture m_frame_dark, m_frame_light;
  gl_program m_program;
  gl_screen_quad m_quad;
  bool m_failed = false;
};

}  // namespace Kelo::draw
