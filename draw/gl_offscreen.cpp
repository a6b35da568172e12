/*
 * Keeps one framebuffer with a colour and a depth renderbuffer, made at the first bind and kept
 * while the size stays the same. The order is bind, draw, read. The read-back takes whatever
 * framebuffer is bound for reading, so it must come before another one is bound. Releasing, in the
 * destructor too, deletes GL objects and so needs their context current.
 */
#include "draw/gl_offscreen.h"

#include <cstring>
#include <vector>

namespace Kelo::draw {

gl_offscreen::~gl_offscreen() { release(); }

void gl_offscreen::release() {
  if (m_fbo) glDeleteFramebuffers(1, &m_fbo);
  if (m_colour) glDeleteRenderbuffers(1, &m_colour);
  if (m_depth) glDeleteRenderbuffers(1, &m_depth);
  m_fbo = m_colour = m_depth = 0;
  m_width = m_height = 0;
}

bool gl_offscreen::bind(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  // The storage keeps the size it was made with: going from 800 x 600 to 1024 x 600 makes all
  // three objects anew.
  if (m_fbo && (width != m_width || height != m_height)) release();
  if (!m_fbo) {
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
    if (width > limit || height > limit) return false;
    glGenFramebuffers(1, &m_fbo);
    glGenRenderbuffers(1, &m_colour);
    glGenRenderbuffers(1, &m_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, m_depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    m_width = width;
    m_height = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    release();
    return false;
  }
  return true;
}

bool gl_offscreen::read(view3d_surface& surface, int width, int height) {
  // Each row takes four bytes a pixel, so 100 pixels need a stride of at least 400; a surface that
  // is too small is refused, not filled in part.
  if (!surface.pixels || width <= 0 || height <= 0 || width > surface.width || height > surface.height ||
      surface.stride < width * 4)
    return false;
  std::vector<uint8_t> rows(size_t(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
  if (glGetError() != GL_NO_ERROR) return false;
  // GL's rows start at the bottom.
  for (int y = 0; y < height; ++y) {
    uint8_t* dst = surface.pixels + size_t(y) * size_t(surface.stride);
    // With a height of 3, surface row 0 takes GL row 2 and row 2 takes GL row 0.
    std::memcpy(dst, rows.data() + size_t(height - 1 - y) * width * 4, size_t(width) * 4);
    for (int x = 0; x < width; ++x) dst[x * 4 + 3] = 255;
  }
  return true;
}

}  // namespace Kelo::draw
