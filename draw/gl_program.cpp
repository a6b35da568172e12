#include "draw/gl_program.h"

#include <algorithm>
#include <vector>

namespace Kelo::draw {

namespace {

GLuint compile(GLenum kind, const char* source, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(size_t(std::max(length, 1)));
  glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

gl_program::~gl_program() { release(); }

void gl_program::release() {
  if (m_id) glDeleteProgram(m_id);
  m_id = 0;
}

bool gl_program::build(const char* vertex_source, const char* fragment_source, std::string& error) {
  release();
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex_source, error);
  if (!vs) return false;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment_source, error);
  if (!fs) {
    glDeleteShader(vs);
    return false;
  }
  m_id = glCreateProgram();
  glAttachShader(m_id, vs);
  glAttachShader(m_id, fs);
  glLinkProgram(m_id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(m_id, GL_LINK_STATUS, &ok);
  if (ok) return true;
  GLint length = 0;
  glGetProgramiv(m_id, GL_INFO_LOG_LENGTH, &length);
  std::vector<char> log(size_t(std::max(length, 1)));
  glGetProgramInfoLog(m_id, GLsizei(log.size()), nullptr, log.data());
  error = std::string("link: ") + log.data();
  release();
  return false;
}

// Light and height colour per vertex: a fragment then only samples its
// picture, which keeps software rasterisers fast.
const char* const terrain_vertex_shader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in float a_height;
uniform mat4 u_mvp;
uniform vec4 u_uv;  // scale x, y; offset x, y
uniform int u_lighting;
uniform vec3 u_base;
uniform vec3 u_light;
uniform float u_diffuse;
out vec2 v_uv;
out vec3 v_tint;
out float v_light;
vec3 tint(float h) {
  if (h < 0.0) return u_base * 0.85;
  vec3 c = mix(u_base, vec3(0.56, 0.43, 0.27), clamp(h / 1500.0, 0.0, 1.0));
  return mix(c, vec3(0.96, 0.96, 0.96), clamp((h - 1500.0) / 2500.0, 0.0, 1.0));
}
void main() {
  gl_Position = u_mvp * vec4(a_position, 1.0);
  v_uv = a_uv * u_uv.xy + u_uv.zw;
  v_tint = tint(a_height);
  v_light = u_lighting != 0 ? (1.0 - u_diffuse) + u_diffuse * max(dot(a_normal, u_light), 0.0) : 1.0;
}
)";

const char* const terrain_fragment_shader = R"(#version 330 core
in vec2 v_uv;
in vec3 v_tint;
in float v_light;
uniform sampler2D u_texture;
uniform int u_textured;
out vec4 o_color;
void main() {
  vec3 c = u_textured != 0 ? texture(u_texture, v_uv).rgb : v_tint;
  o_color = vec4(c * v_light, 1.0);
}
)";

const char* const overlay_vertex_shader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_mvp;
uniform float u_depth_offset;
uniform float u_point_size;
void main() {
  gl_Position = u_mvp * vec4(a_position, 1.0);
  gl_Position.z -= u_depth_offset * gl_Position.w;
  gl_PointSize = u_point_size;
}
)";

const char* const overlay_fragment_shader = R"(#version 330 core
uniform vec4 u_color;
out vec4 o_color;
void main() { o_color = u_color; }
)";

}  // namespace Kelo::draw
