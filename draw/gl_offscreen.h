#pragma once
// An offscreen framebuffer (colour and depth renderbuffers) the view draws
// into when it renders to memory, and the read-back of its pixels.
#include "draw/gl_api.h"
#include "draw/gl_view.h"

namespace Kelo::draw {

class gl_offscreen {
 public:
  gl_offscreen() = default;
  gl_offscreen(const gl_offscreen&) = delete;
  gl_offscreen& operator=(const gl_offscreen&) = delete;
  ~gl_offscreen();

  // Binds a complete framebuffer of the size; false when GL refuses it.
  bool bind(int width, int height);
  void release();

  // Reads the bound read buffer's lower-left width x height pixels into the
  // surface (top row first, blue-green-red-255).
  static bool read(view3d_surface& surface, int width, int height);

 private:
  GLuint m_fbo = 0, m_colour = 0, m_depth = 0;
  int m_width = 0, m_height = 0;
};

}  // namespace Kelo::draw
