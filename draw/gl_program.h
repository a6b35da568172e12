#pragma once
// Shader programs of the 3-D view: the terrain (lit, textured or coloured by
// height) and the overlays (lines and points in one colour, pulled towards
// the eye by a depth offset). Needs a current GL 3.3 context.
#include <string>

#include "draw/gl_api.h"

namespace Kelo::draw {

class gl_program {
 public:
  gl_program() = default;
  gl_program(const gl_program&) = delete;
  gl_program& operator=(const gl_program&) = delete;
  ~gl_program();

  // False with the compiler's or linker's message in error. The prefix
  // (a version line and definitions) goes before both sources.
  bool build(const char* vertex_source, const char* fragment_source, std::string& error,
             const char* prefix = nullptr);
  void release();
  GLuint id() const { return m_id; }
  GLint uniform(const char* name) const { return glGetUniformLocation(m_id, name); }

 private:
  GLuint m_id = 0;
};

// Without their version line: built with terrain_textured or terrain_plain
// as the prefix.
inline constexpr const char* terrain_textured = "#version 330 core\n#define TEXTURED 1\n";
inline constexpr const char* terrain_plain = "#version 330 core\n";
extern const char* const terrain_vertex_shader;
extern const char* const terrain_fragment_shader;
extern const char* const overlay_vertex_shader;
extern const char* const overlay_fragment_shader;

}  // namespace Kelo::draw
