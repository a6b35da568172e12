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
layout(location = 2) in float a_depth;
layout(location = 3) in vec4 a_color;
uniform vec4 u_viewport;  // left, top, width, height in window pixels
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = vec4((a_pixel.x - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                     1.0 - (a_pixel.y - u_viewport.y) / u_viewport.w * 2.0, a_depth, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

const char* const label_fragment_shader = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() {
  vec4 c = texture(u_texture, v_uv) * v_color;
  if (c.a < 0.01) discard;
  o_color = c;
}
)";

// An atlas page's size; a text larger than that gets a page of its own.
constexpr int page_size = 1024;
// Floats of a quad's vertex: pixel, texture coordinates, depth, colour.
constexpr int vertex_floats = 9;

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

// A text at a picture's scale: set anew at that size rather than enlarged.
// Its key and its picture both come from it.
overlay_item text_at_scale(const overlay_item& item, float k) {
  overlay_item scaled = item;
  scaled.width = item.width * k;
  return scaled;
}

}  // namespace

struct label_renderer::impl {
  // The fonts by pixel size and weight, for the face they were made in.
  CKeloString face;
  std::map<std::pair<int, bool>, wxFont> fonts;
  wxBitmap probe{1, 1, 24};
  std::unique_ptr<wxMemoryDC> measure;

  const wxFont& font(int px, bool bold) {
    const CKeloString now = get_shape_font_name(1);
    if (now != face) {
      fonts.clear();
      face = now;
    }
    auto it = fonts.find({px, bold});
    if (it == fonts.end()) {
      // The toolkit measures at 96 dots per inch here: points are 3/4 of a pixel.
      wxFont made(wxFontInfo(px * 0.75).FaceName(wxString::FromUTF8(to_utf8(face).c_str())).Bold(bold));
      it = fonts.emplace(std::pair(px, bold), made).first;
    }
    return it->second;
  }
};

label_renderer::label_renderer() : m_impl(std::make_unique<impl>()) {}
label_renderer::~label_renderer() = default;

overlay_image label_renderer::render(const overlay_item& t) {
  overlay_image out;
  if (t.label.empty()) return out;
  const int px = std::max(int(std::lround(t.width)), 6);
  const wxFont& font = m_impl->font(px, t.bold);
  const wxString text = wx_text(t.label);
  wxCoord w = 0, h = 0;
  if (!m_impl->measure) m_impl->measure = std::make_unique<wxMemoryDC>(m_impl->probe);
  m_impl->measure->SetFont(font);
  m_impl->measure->GetTextExtent(text, &w, &h);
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

gl_labels::gl_labels() = default;

gl_labels::~gl_labels() { release_gl(); }

void gl_labels::release_gl() {
  for (auto& [k, t] : m_icons)
    if (t.id) glDeleteTextures(1, &t.id);
  for (atlas_page& p : m_pages)
    if (p.id) glDeleteTextures(1, &p.id);
  m_icons.clear();
  m_texts.clear();
  m_pages.clear();
  m_renderer.reset();
  if (m_vao) glDeleteVertexArrays(1, &m_vao);
  if (m_vbo) glDeleteBuffers(1, &m_vbo);
  m_vao = m_vbo = 0;
  m_program.release();
}

namespace {

void set_sampling() {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

GLuint gl_labels::upload(const overlay_image& image) {
  if (image.width <= 0 || image.height <= 0 || image.rgba.size() < size_t(image.width) * image.height * 4) return 0;
  GLuint id = 0;
  glGenTextures(1, &id);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
               image.rgba.data());
  set_sampling();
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

void gl_labels::place_in_atlas(const overlay_image& image, text_entry& entry) {
  const int w = image.width + 2, h = image.height + 2;  // with the border
  // On the open shelf of a page (grown while it is empty), on a new shelf
  // below it, or on a new page.
  atlas_page* into = nullptr;
  for (atlas_page& p : m_pages) {
    if (w > p.width) continue;
    if (p.shelf_x + w <= p.width && h <= p.shelf_height) {
      into = &p;
    } else if (p.shelf_x == 0 && p.shelf_y + h <= p.height) {
      p.shelf_height = h;
      into = &p;
    } else if (p.shelf_y + p.shelf_height + h <= p.height) {
      p.shelf_y += p.shelf_height;
      p.shelf_x = 0;
      p.shelf_height = h;
      into = &p;
    }
    if (into) break;
  }
  if (!into) {
    atlas_page p;
    p.width = std::max(page_size, w);
    p.height = std::max(page_size, h);
    glGenTextures(1, &p.id);
    glBindTexture(GL_TEXTURE_2D, p.id);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, p.width, p.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    set_sampling();
    p.shelf_height = h;
    m_pages.push_back(p);
    into = &m_pages.back();
  }
  entry.page = int(into - m_pages.data());
  entry.x = into->shelf_x + 1;
  entry.y = into->shelf_y + 1;
  entry.width = image.width;
  entry.height = image.height;
  into->shelf_x += w;
  ++into->entries;
  // The picture with its edge repeated around it.
  std::vector<uint8_t> bordered(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    const int sy = std::clamp(y - 1, 0, image.height - 1);
    for (int x = 0; x < w; ++x) {
      const int sx = std::clamp(x - 1, 0, image.width - 1);
      std::copy_n(&image.rgba[(size_t(sy) * image.width + sx) * 4], 4, &bordered[(size_t(y) * w + x) * 4]);
    }
  }
  glBindTexture(GL_TEXTURE_2D, into->id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, entry.x - 1, entry.y - 1, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bordered.data());
}

void gl_labels::forget_text(const text_entry& entry) {
  if (entry.page < 0) return;
  atlas_page& p = m_pages[size_t(entry.page)];
  // A page none of whose texts is left is filled again from the top.
  if (--p.entries == 0) p.shelf_x = p.shelf_y = p.shelf_height = 0;
}

const gl_labels::text_entry* gl_labels::text_picture(const overlay_item& item, std::u16string& key, bool may_render) {
  key = text_key(item);
  auto it = m_texts.find(key);
  if (it == m_texts.end()) {
    if (!may_render) return nullptr;
    text_entry entry;
    place_text(render_text(item), entry);
    it = m_texts.emplace(key, entry).first;
  }
  it->second.frame = m_frame;
  return &it->second;
}

overlay_image gl_labels::render_text(const overlay_item& item) {
  if (!m_renderer) m_renderer = std::make_unique<label_renderer>();
  return m_renderer->render(item);
}

void gl_labels::place_text(const overlay_image& image, text_entry& entry) {
  if (image.width > 0 && image.height > 0 && image.rgba.size() >= size_t(image.width) * image.height * 4)
    place_in_atlas(image, entry);
}

void gl_labels::take_ready_texts() {
  for (auto& [key, image] : m_ready) {
    text_entry entry;
    place_text(image, entry);
    entry.frame = m_frame;
    m_texts.emplace(key, entry);
  }
  m_ready.clear();
}

void gl_labels::render_wanted_texts(std::chrono::steady_clock::time_point until, GLsync drawn) {
  bool rendered = false;
  for (wanted_text& w : m_wanted) {
    if (rendered && std::chrono::steady_clock::now() >= until &&
        (!drawn || glClientWaitSync(drawn, 0, 0) != GL_TIMEOUT_EXPIRED))
      break;
    if (m_ready.count(w.key)) continue;  // the same text at another place
    m_ready.emplace(std::move(w.key), render_text(text_at_scale(*w.item, w.scale)));
    rendered = true;
  }
  m_wanted.clear();
}

void gl_labels::set_picture_scale(float scale) { g_picture_scale = scale > 0 ? scale : 1; }

void gl_labels::draw_quads(const std::vector<quad>& quads) {
  m_vertices.clear();
  m_vertices.reserve(quads.size() * 6 * vertex_floats);
  for (const quad& q : quads) {
    // Two triangles split as a strip of the four corners would be.
    const float corners[4][4] = {
        {q.left, q.top, q.u0, q.v0}, {q.right, q.top, q.u1, q.v0}, {q.left, q.bottom, q.u0, q.v1}, {q.right, q.bottom, q.u1, q.v1}};
    for (int c : {0, 1, 2, 2, 1, 3}) {
      m_vertices.insert(m_vertices.end(), corners[c], corners[c] + 4);
      m_vertices.push_back(q.depth);
      m_vertices.insert(m_vertices.end(), q.colour, q.colour + 4);
    }
  }
  if (!m_vao) {
    glGenVertexArrays(1, &m_vao);
    glGenBuffers(1, &m_vbo);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
    const GLsizei stride = vertex_floats * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  }
  glBindVertexArray(m_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(float)), m_vertices.data(), GL_STREAM_DRAW);
  // In their order, a draw call for each run on one texture.
  for (size_t first = 0; first < quads.size();) {
    size_t end = first + 1;
    while (end < quads.size() && quads[end].texture == quads[first].texture) ++end;
    glBindTexture(GL_TEXTURE_2D, quads[first].texture);
    glDrawArrays(GL_TRIANGLES, GLint(first * 6), GLsizei((end - first) * 6));
    first = end;
  }
}

void gl_labels::draw(const std::vector<label>& labels, const gl_transform& transform, float depth_offset,
                     label_layout& layout) {
  ++m_frame;
  m_pending = false;
  if (!labels.empty() && !m_failed && !m_program.id()) {
    std::string error;
    if (!m_program.build(label_vertex_shader, label_fragment_shader, error)) m_failed = true;
  }
  if (!labels.empty() && m_program.id()) {
    static const float white[4] = {1, 1, 1, 1};
    // Pictures go into their textures before any quad of the frame is drawn
    // from them.
    glActiveTexture(GL_TEXTURE0);
    take_ready_texts();
    // A frame on the screen renders no text in its course: the ones it
    // lacks are rendered once its quads are on their way (below), while
    // the renderer draws them, and come in the next frame. A picture drawn
    // whole renders them as it goes.
    const bool whole = layout.render_until == std::chrono::steady_clock::time_point::max();
    m_quads.clear();
    m_wanted.clear();
    std::u16string key;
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
      GLuint id = 0;
      int width = 0, height = 0;
      float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
      if (icon) {
        const texture* t = icon_texture(item);
        if (!t) continue;
        id = t->id;
        width = t->width;
        height = t->height;
      } else {
        overlay_item scaled;
        if (k != 1) scaled = text_at_scale(item, k);
        const overlay_item& shown = k != 1 ? scaled : item;
        const text_entry* e = text_picture(shown, key, whole);
        if (!e) {
          m_wanted.push_back({&item, k, std::move(key)});
          continue;
        }
        if (e->page < 0) continue;
        const atlas_page& p = m_pages[size_t(e->page)];
        id = p.id;
        width = e->width;
        height = e->height;
        u0 = float(e->x) / float(p.width);
        v0 = float(e->y) / float(p.height);
        u1 = float(e->x + e->width) / float(p.width);
        v1 = float(e->y + e->height) / float(p.height);
      }
      const float sx = (icon ? item.scale_x : 1.0f) * (icon ? k : 1.0f), sy = (icon ? item.scale_y : 1.0f) * (icon ? k : 1.0f);
      const float w = float(width) * sx, h = float(height) * sy;
      const float left = float(x) + float(item.offset_x) * (icon ? sx : k);
      const float top = icon ? float(y) - float(item.offset_y) * sy - h : float(y) - float(item.offset_y) * k - h / 2;
      const float right = left + w, bottom = top + h;
      if (right < transform.left || bottom < transform.top || left > transform.left + transform.width ||
          top > transform.top + transform.height)
        continue;
      if (!layout.place({left, top, right, bottom})) continue;
      m_quads.push_back({left, top, right, bottom, u0, v0, u1, v1, float(depth * 2 - 1) - depth_offset,
                         icon ? item.colour.data() : white, id});
    }
    if (!m_quads.empty()) {
      glUseProgram(m_program.id());
      glUniform4f(m_program.uniform("u_viewport"), float(transform.left), float(transform.top),
                  float(transform.width), float(transform.height));
      glUniform1i(m_program.uniform("u_texture"), 0);
      glDepthMask(GL_FALSE);
      draw_quads(m_quads);
      glDepthMask(GL_TRUE);
      glBindVertexArray(0);
      glBindTexture(GL_TEXTURE_2D, 0);
    }
    if (!m_wanted.empty()) {
      // While the renderer draws the quads sent so far, texts are rendered
      // for the next frame: at least one, then for the frame's time or as
      // long as the renderer is still busy, which costs the frame nothing.
      GLsync drawn = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
      glFlush();
      render_wanted_texts(layout.render_until, drawn);
      if (drawn) glDeleteSync(drawn);
    }
    m_pending = !m_ready.empty();
  }
  // Pictures not drawn for a while go.
  for (auto it = m_icons.begin(); it != m_icons.end();) {
    if (m_frame - it->second.frame > 120) {
      if (it->second.id) glDeleteTextures(1, &it->second.id);
      it = m_icons.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = m_texts.begin(); it != m_texts.end();) {
    if (m_frame - it->second.frame > 120) {
      forget_text(it->second);
      it = m_texts.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace Kelo::draw
