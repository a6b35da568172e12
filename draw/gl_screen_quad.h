#pragma once
// A textured rectangle in window pixels: one buffer of four vertices
// (x, y, u, v), refilled for each rectangle drawn as a triangle strip.
// Needs a current GL 3.3 context.
#include "draw/gl_api.h"

namespace Kelo::draw {

class gl_screen_quad {
 public:
  gl_screen_quad() = default;
  gl_screen_quad(const gl_screen_quad&) = delete;
  gl_screen_quad& operator=(const gl_screen_quad&) = delete;
  ~gl_screen_quad() { release(); }

  void make() {
    if (m_vao) return;
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferData(GL_ARRAY_BUFFER, 16 * sizeof(float), nullptr, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), reinterpret_cast<void*>(2 * sizeof(float)));
    glBindVertexArray(0);
  }
  // The picture bound to texture unit 0 over the rectangle.
  void draw(float left, float top, float right, float bottom) {
    const float quad[16] = {left, top, 0, 0, right, top, 1, 0, left, bottom, 0, 1, right, bottom, 1, 1};
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof quad, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  }
  void release() {
    if (m_vao) glDeleteVertexArrays(1, &m_vao);
    if (m_vbo) glDeleteBuffers(1, &m_vbo);
    m_vao = m_vbo = 0;
  }

 private:
  GLuint m_vao = 0, m_vbo = 0;
};

}  // namespace Kelo::draw
