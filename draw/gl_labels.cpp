#include "draw/gl_labels.h"

#include <wx/dcmemory.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>

#include "draw/shape_fonts.h"

namespace Kelo::draw {

namespace {

const char* const label_vertex_shader = R"(#version 330 core
layout(location = 0) in vec2 a_pixel;
layout(location = 1) in vec2 a_uv;
uniform vec4 u_viewport;  // left, top, width, height in window pixels
uniform float u_depth;
out vec2 v_uv;
void main() {
  gl_Position = vec4((a_pixel.x - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                     1.0 - (a_pixel.y - u_viewport.y) / u_viewport.w * 2.0, u_depth, 1.0);
  v_uv = a_uv;
}
)";

const char* const label_fragment_shader = R"(#version 330 core
in vec2 v_uv;
uniform sampler2D u_texture;
uniform vec4 u_color;
out vec4 o_color;
void main() {
  vec4 c = texture(u_texture, v_uv) * u_color;
  if (c.a < 0.01) discard;
  o_color = c;
}
)";

wxString wx_text(const std::u16string& s) {
  return wxString::FromUTF8(to_utf8(std::u16string_view(s)).c_str());
}

constexpr double label_pull = 0.15;

float g_picture_scale = 1;

uint8_t byte(float v) { return uint8_t(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)); }

// The key of a rendered text: everything its picture depends on.
std::u16string text_key(const overlay_item& t) {
  std::u16string key = t.label;
  key += u'\0';
  key += char16_t(int(t.width * 4));
  key += char16_t(t.bold);
  for (float v : t.colour) key += char16_t(byte(v));
  for (float v : t.shadow) key += char16_t(byte(v));
  for (float v : t.background) key += char16_t(byte(v));
  return key;
}

}  // namespace

overlay_image render_label(const overlay_item& t) {
  overlay_image out;
  if (t.label.empty()) return out;
  const int px = std::max(int(std::lround(t.width)), 6);
  // The toolkit measures at 96 dots per inch here: points are 3/4 of a pixel.
  wxFont font(wxFontInfo(px * 0.75)
                  .FaceName(wxString::FromUTF8(to_utf8(get_shape_font_name(1)).c_str()))
                  .Bold(t.bold));
  const wxString text = wx_text(t.label);
  wxCoord w = 0, h = 0;
  {
    wxBitmap probe(1, 1, 24);
    wxMemoryDC dc(probe);
    dc.SetFont(font);
    dc.GetTextExtent(text, &w, &h);
  }
  if (w <= 0 || h <= 0) return out;
  // A background box reaches a few pixels past the text.
  const int pad = t.background[3] > 0 ? std::max(px / 5, 2) : 0;
  out.width = int(w) + 1 + 2 * pad;
  out.height = int(h) + 1 + 2 * pad;
  // White on black: the grey is the coverage.
  wxBitmap bitmap(out.width, out.height, 24);
  {
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxBLACK_BRUSH);
    dc.Clear();
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.DrawText(text, pad, pad);
  }
  const wxImage image = bitmap.ConvertToImage();
  const unsigned char* grey = image.GetData();
  const size_t n = size_t(out.width) * size_t(out.height);
  out.rgba.assign(n * 4, 0);
  // The text in its colour over its shadow over the background.
  for (int y = 0; y < out.height; ++y)
    for (int x = 0; x < out.width; ++x) {
      const size_t i = size_t(y) * out.width + x;
      const float text = grey[i * 3] / 255.0f * t.colour[3];
      const float shade = x > 0 && y > 0 ? grey[(i - out.width - 1) * 3] / 255.0f * t.shadow[3] : 0.0f;
      const float box = t.background[3];
      const float under = shade + box * (1 - shade);
      const float alpha = text + under * (1 - text);
      uint8_t* d = &out.rgba[i * 4];
      if (alpha > 0)
        for (size_t k = 0; k < 3; ++k) {
          const float below = shade * t.shadow[k] + box * (1 - shade) * t.background[k];
          d[k] = byte((text * t.colour[k] + (1 - text) * below) / alpha);
        }
      d[3] = byte(alpha);
    }
  return out;
}

gl_labels::~gl_labels() { release_gl(); }

void gl_labels::release_gl() {
  for (auto& [k, t] : m_icons)
    if (t.id) glDeleteTextures(1, &t.id);
  for (auto& [k, t] : m_texts)
    if (t.id) glDeleteTextures(1, &t.id);
  m_icons.clear();
  m_texts.clear();
  m_quad.release();
  m_program.release();
}

GLuint gl_labels::upload(const overlay_image& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * image.height * 4) return 0;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return id;
}

gl_labels::texture* gl_labels::icon_texture(const overlay_item& item) {
  if (!item.image) return nullptr;
  texture& t = m_icons[item.image.get()];
  if (!t.image) {
    t.image = item.image;
    t.id = upload(*item.image);
    t.width = item.image->width;
    t.height = item.image->height;
  }
  t.frame = m_frame;
  return t.id ? &t : nullptr;
}

gl_labels::texture* gl_labels::text_texture(const overlay_item& item) {
  const std::u16string key = text_key(item);
  auto it = m_texts.find(key);
  if (it == m_texts.end()) {
    const overlay_image image = render_label(item);
    texture t;
    t.id = upload(image);
    t.width = image.width;
    t.height = image.height;
    it = m_texts.emplace(key, t).first;
  }
  it->second.frame = m_frame;
  return it->second.id ? &it->second : nullptr;
}

void gl_labels::set_picture_scale(float scale) { g_picture_scale = scale > 0 ? scale : 1; }

void gl_labels::draw(const std::vector<label>& labels, const gl_transform& transform, float depth_offset,
                     label_layout& layout) {
  ++m_frame;
  if (!labels.empty() && !m_failed && !m_program.id()) {
    std::string error;
    if (!m_program.build(label_vertex_shader, label_fragment_shader, error)) {
      m_failed = true;
    } else {
      m_quad.make();
    }
  }
  if (!labels.empty() && m_program.id()) {
    glUseProgram(m_program.id());
    glUniform4f(m_program.uniform("u_viewport"), float(transform.left), float(transform.top), float(transform.width),
                float(transform.height));
    glUniform1i(m_program.uniform("u_texture"), 0);
    const GLint depth_at = m_program.uniform("u_depth");
    const GLint colour_at = m_program.uniform("u_color");
    glActiveTexture(GL_TEXTURE0);
    glDepthMask(GL_FALSE);
    for (const label& l : labels) {
      double x = 0, y = 0, depth = 0;
      // Taken a share of the way towards the eye (the same window point), so
      // ground rising just in front of the position does not cut the label;
      // ground well in front still hides it.
      const vec3 pulled = l.anchor + (transform.eye - l.anchor) * label_pull;
      if (!transform.project(pulled, x, y, &depth) || depth < 0 || depth > 1) continue;
      const overlay_item& item = *l.item;
      const bool icon = item.kind == overlay_item::icon;
      const float k = g_picture_scale * layout.scale;
      texture* t = nullptr;
      if (icon) {
        t = icon_texture(item);
      } else if (k != 1) {
        // Texts are set anew at the picture's size rather than enlarged.
        overlay_item scaled = item;
        scaled.width = item.width * k;
        t = text_texture(scaled);
      } else {
        t = text_texture(item);
      }
      if (!t) continue;
      const float sx = (icon ? item.scale_x : 1.0f) * (icon ? k : 1.0f), sy = (icon ? item.scale_y : 1.0f) * (icon ? k : 1.0f);
      const float w = float(t->width) * sx, h = float(t->height) * sy;
      const float left = float(x) + float(item.offset_x) * (icon ? sx : k);
      const float top = icon ? float(y) - float(item.offset_y) * sy - h : float(y) - float(item.offset_y) * k - h / 2;
      const float right = left + w, bottom = top + h;
      if (right < transform.left || bottom < transform.top || left > transform.left + transform.width ||
          top > transform.top + transform.height)
        continue;
      if (!layout.place({left, top, right, bottom})) continue;
      glUniform1f(depth_at, float(depth * 2 - 1) - depth_offset);
      static const float white[4] = {1, 1, 1, 1};
      glUniform4fv(colour_at, 1, icon ? item.colour.data() : white);
      glBindTexture(GL_TEXTURE_2D, t->id);
      m_quad.draw(left, top, right, bottom);
    }
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
  }
  // Pictures not drawn for a while go.
  auto sweep = [&](auto& map) {
    for (auto it = map.begin(); it != map.end();) {
      if (m_frame - it->second.frame > 120) {
        if (it->second.id) glDeleteTextures(1, &it->second.id);
        it = map.erase(it);
      } else {
        ++it;
      }
    }
  };
  sweep(m_icons);
  sweep(m_texts);
}

}  // namespace Kelo::draw
