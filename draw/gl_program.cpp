/*
 * Compiles GLSL sources and links them into a program object, and holds the sources of the terrain
 * and overlay shaders. The build first drops the former program, then compiles the vertex and the
 * fragment source behind a shared prefix, links them and keeps the program's id; a failing step
 * writes the GL log to the caller's error text and leaves the id at zero. The prefix decides what
 * the terrain sources become: they carry no version line and branch on TEXTURED, while the overlay
 * sources bring their own version line and need no prefix. All of it needs a current GL context.
 */
#include "draw/gl_program.h"

#include <algorithm>
#include <vector>

namespace Kelo::draw {

namespace {

// Returns the shader's id, which the caller must delete, or 0 with the reason in error. On success
// error is left as it was, so it tells nothing unless the result is 0.
GLuint compile(GLenum kind, const char* source, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  // Preset to false: if the query itself fails, nothing is written here and the shader counts as
  // not compiled.
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The length counts the closing null and is 0 when there is no log. At least one zeroed byte
  // keeps log.data() a valid, then empty, C string.
  std::vector<char> log(size_t(std::max(length, 1)));
  glGetShaderInfoLog(shader, GLsizei(log.size()), nullptr, log.data());
  error = std::string(kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") + log.data();
  glDeleteShader(shader);
  return 0;
}

}  // namespace

gl_program::~gl_program() { release(); }

void gl_program::release() {
  // Without a program no GL function is called, so an object that was never built can be destroyed
  // with no context current. Zeroing the id lets release() run again, as build() and the
  // destructor do.
  if (m_id) glDeleteProgram(m_id);
  m_id = 0;
}

bool gl_program::build(const char* vertex_source, const char* fragment_source, std::string& error,
                       const char* prefix) {
  // The former program goes before the new one is tried: a failed build leaves id() at 0, not the
  // earlier program.
  release();
  // GLSL wants the version line ahead of everything but blanks and comments, so the prefix comes
  // first. A null prefix becomes an empty text, as std::string must not be made from null. The
  // strings are named locals because c_str() has to stay valid during compile().
  const std::string vertex = std::string(prefix ? prefix : "") + vertex_source;
  const std::string fragment = std::string(prefix ? prefix : "") + fragment_source;
  const GLuint vs = compile(GL_VERTEX_SHADER, vertex.c_str(), error);
  if (!vs) return false;
  const GLuint fs = compile(GL_FRAGMENT_SHADER, fragment.c_str(), error);
  if (!fs) {
    // The fragment shader has already been deleted by compile(); the vertex shader is still ours
    // to free.
    glDeleteShader(vs);
    return false;
  }
  m_id = glCreateProgram();
  glAttachShader(m_id, vs);
  glAttachShader(m_id, fs);
  glLinkProgram(m_id);
  // GL only marks an attached shader for deletion and frees it with the program, so both can be
  // given up here whether or not the link succeeded.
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
  // Only after the log is read, since the query needs the program's id.
  release();
  return false;
}

// Light and height colour per vertex: a fragment then only samples its
// picture, which keeps software rasterisers fast. Two programs from these
// sources: with TEXTURED defined the picture lit, else the height colour
// lit, so neither samples or interpolates what it does not show.
const char* const terrain_vertex_shader = R"(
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
// Elevation colours: stops of rising height, interpolated between.
uniform int u_stops;
uniform float u_unscale;  // displayed height to elevation
uniform float u_stop_height[32];
uniform vec3 u_stop_colour[32];
#ifdef TEXTURED
out vec2 v_uv;
out float v_light;
#else
out vec3 v_colour;
#endif
vec3 tint(float h) {
  if (u_stops > 0) {
    h *= u_unscale;
    if (h <= u_stop_height[0]) return u_stop_colour[0];
    for (int i = 1; i < u_stops; ++i)
      if (h <= u_stop_height[i]) {
        float f = (h - u_stop_height[i - 1]) / max(u_stop_height[i] - u_stop_height[i - 1], 1e-6);
        return mix(u_stop_colour[i - 1], u_stop_colour[i], f);
      }
    return u_stop_colour[u_stops - 1];
  }
  if (h < 0.0) return u_base * 0.85;
  vec3 c = mix(u_base, vec3(0.56, 0.43, 0.27), clamp(h / 1500.0, 0.0, 1.0));
  return mix(c, vec3(0.96, 0.96, 0.96), clamp((h - 1500.0) / 2500.0, 0.0, 1.0));
}
void main() {
  gl_Position = u_mvp * vec4(a_position, 1.0);
  float light = u_lighting != 0 ? (1.0 - u_diffuse) + u_diffuse * max(dot(a_normal, u_light), 0.0) : 1.0;
#ifdef TEXTURED
  v_uv = a_uv * u_uv.xy + u_uv.zw;
  v_light = light;
#else
  v_colour = tint(a_height) * light;
#endif
}
)";

// Must be built with the same prefix as the vertex shader: TEXTURED decides which varyings the two
// stages pass on, and a mismatch fails to link. Alpha is fixed at 1, so a see-through surface has
// to come from the blend state, not from here.
const char* const terrain_fragment_shader = R"(
out vec4 o_color;
#ifdef TEXTURED
in vec2 v_uv;
in float v_light;
uniform sampler2D u_texture;
void main() { o_color = vec4(texture(u_texture, v_uv).rgb * v_light, 1.0); }
#else
in vec3 v_colour;
void main() { o_color = vec4(v_colour, 1.0); }
#endif
)";

const char* const overlay_vertex_shader = R"(#version 330 core
layout(location = 0) in vec3 a_position;
uniform mat4 u_mvp;
uniform float u_depth_offset;
uniform float u_point_size;
out vec3 v_local;
void main() {
  v_local = a_position;
  gl_Position = u_mvp * vec4(a_position, 1.0);
  gl_Position.z -= u_depth_offset * gl_Position.w;
  gl_PointSize = u_point_size;
}
)";

// Markers are point sprites cut to their shape; the frame colour edges
// them when it is not transparent. What lies beyond the globe is dropped:
// where no ground has been drawn yet (tiles still loading, or none there)
// the depth test alone would let it through.
const char* const overlay_fragment_shader = R"(#version 330 core
uniform vec4 u_color;
uniform vec4 u_frame;
uniform int u_marker;  // -2 not a marker, -1 a plain dot
uniform float u_point_size;
uniform vec3 u_eye_local;  // the eye less the positions' origin
uniform vec3 u_origin;     // the positions' origin, in units of the globe's radii
uniform vec3 u_globe;      // 1 / the radii of the globe, a little lowered
in vec3 v_local;
out vec4 o_color;
// The way from the eye passes through the globe and out again before it
// gets here: the point lies on the far side. A point under the near
// ground (seen through a clear surface) is not one of them.
bool beyond_globe() {
  vec3 e = u_eye_local * u_globe + u_origin, d = (v_local - u_eye_local) * u_globe;
  float a = dot(d, d), b = dot(e, d), c = dot(e, e) - 1.0;
  float disc = b * b - a * c;
  if (c <= 0.0 || disc <= 0.0 || a <= 0.0) return false;
  float root = sqrt(disc);
  return (-b - root) > 0.0 && (-b + root) < a;
}
bool inside(vec2 p) {
  vec2 a = abs(p);
  if (u_marker == 1) return abs(a.x - a.y) <= 0.3 && max(a.x, a.y) <= 1.0;
  if (u_marker == 2) return p.y <= 1.0 && a.x <= (p.y + 1.0) * 0.5;
  if (u_marker == 3) return p.y >= -1.0 && a.x <= (1.0 - p.y) * 0.5;
  if (u_marker == 4) return a.y <= 0.7 && a.x <= 0.5 + (p.y + 0.7) * 0.35;
  if (u_marker == 5) return a.y <= 0.7 && a.x <= 0.5 + (0.7 - p.y) * 0.35;
  if (u_marker == 6 || u_marker == 8) return dot(p, p) <= 1.0;
  if (u_marker == 9) return min(a.x, a.y) <= 0.2;
  if (u_marker == 10) return a.x + a.y <= 1.0;
  return max(a.x, a.y) <= 1.0;
}
void main() {
  if (beyond_globe()) discard;
  if (u_marker < -1) { o_color = u_color; return; }
  vec2 p = gl_PointCoord * 2.0 - 1.0;
  p.y = -p.y;
  if (!inside(p)) discard;
  float edge = 2.0 / max(u_point_size, 2.0);
  bool framed = u_frame.a > 0.0 && !inside(p * (1.0 + 2.0 * edge));
  vec2 a = abs(p);
  if (u_frame.a > 0.0 && u_marker == 7 && abs(a.x - a.y) <= edge) framed = true;
  if (u_frame.a > 0.0 && u_marker == 8 && abs(length(p) - 0.55) <= edge) framed = true;
  o_color = framed ? u_frame : u_color;
}
)";

}  // namespace Kelo::draw
