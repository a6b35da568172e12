/*
 * Paints small pictures with wxWidgets, uploads them as textures and draws them as screen quads
 * over the panes, along with plain frames around rectangles. Both drawing entry points set up
 * shared GL state first, and stop if the shader program can't be built. Pictures are cached with a
 * key describing their content, so painting and uploading happen again only when that key changes.
 * Texture handles belong to the object and are deleted on its release, which needs the GL context
 * current.
 */
#include "draw/gl_decorations.h"

#include <wx/brush.h>
#include <wx/font.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/pen.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "draw/gl_panels.h"
#include "draw/view_decorations.h"

namespace Kelo::draw {

namespace {

constexpr int decor_margin = 10;
constexpr int decor_compass_sizes[3] = {56, 72, 96};

// Gives a fully transparent image to paint on. The alpha channel has to be cleared too, as a fresh
// one from InitAlpha is opaque and would leave a solid rectangle around the picture.
wxImage decor_blank(int width, int height) {
  wxImage image(width, height);
  image.InitAlpha();
  std::memset(image.GetData(), 0, size_t(width) * height * 3);
  std::memset(image.GetAlpha(), 0, size_t(width) * height);
  return image;
}

GLuint decor_upload(const wxImage& image) {
  const int w = image.GetWidth(), h = image.GetHeight();
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  const unsigned char* rgb = image.GetData();
  const unsigned char* alpha = image.GetAlpha();
  // wxImage keeps colour and alpha in separate arrays, so they are interleaved here; an image
  // without alpha counts as opaque.
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const unsigned a = alpha ? alpha[i] : 255;
    for (int k = 0; k < 3; ++k) rgba[i * 4 + size_t(k)] = rgb[i * 3 + size_t(k)];
    rgba[i * 4 + 3] = uint8_t(a);
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  // Pictures are drawn one texel to a pixel, so nearest sampling keeps them sharp. The minifying
  // filter must be set in any case: the default expects mipmaps, and none are uploaded.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  return texture;
}

wxString decor_text(const std::u16string& s) {
  std::wstring w(s.begin(), s.end());
  return wxString(w);
}

// A ring with a needle, its red half toward north, and "N" beside its tip.
wxImage decor_compass_image(int size, double north) {
  wxImage image = decor_blank(size, size);
  {
    // The context paints into the image's pixels only once it is destroyed, so the inner scope
    // must close before the image is returned.
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    const double c = size / 2.0, r = size / 2.0 - 2;
    gc->SetBrush(wxBrush(wxColour(0, 0, 0, 110)));
    gc->SetPen(wxPen(wxColour(255, 255, 255, 230), 2));
    gc->DrawEllipse(c - r, c - r, 2 * r, 2 * r);
    const double s = std::sin(north), k = std::cos(north);
    // Screen coordinates of a point `along` the needle and `across` it.
    const auto at = [&](double along, double across) {
      // North 0 puts the tip at (c, c - tip), straight up; a quarter turn, with s = 1 and k = 0,
      // puts it at (c + tip, c), to the right. Positive angles therefore turn clockwise, as y
      // grows downwards.
      return wxPoint2DDouble(c + along * s + across * k, c - along * k + across * s);
    };
    const double tip = r * 0.62, half = r * 0.16;
    wxPoint2DDouble north_half[3] = {at(tip, 0), at(0, -half), at(0, half)};
    wxPoint2DDouble south_half[3] = {at(-tip, 0), at(0, -half), at(0, half)};
    gc->SetPen(wxPen(wxColour(40, 40, 40, 255), 1));
    gc->SetBrush(wxBrush(wxColour(220, 30, 30, 255)));
    gc->DrawLines(3, north_half);
    gc->SetBrush(wxBrush(wxColour(245, 245, 245, 255)));
    gc->DrawLines(3, south_half);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetWeight(wxFONTWEIGHT_BOLD);
    gc->SetFont(font, wxColour(255, 255, 255));
    double w = 0, h = 0;
    gc->GetTextExtent("N", &w, &h);
    const wxPoint2DDouble n = at(r * 0.80, 0);
    gc->DrawText("N", n.m_x - w / 2, n.m_y - h / 2);
  }
  return image;
}

// A bar of the length in pixels, ticked at its ends and middle, its length
// written over it, on a light plate.
wxImage decor_scale_image(double pixels, const std::u16string& label) {
  wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const int pad = 6, bar = int(std::lround(pixels));
  int text_w = 0, text_h = 0;
  {
    // Text can be measured only through a context, and the final image's size depends on the text,
    // so a one pixel image stands in for it.
    wxImage probe = decor_blank(1, 1);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(probe));
    gc->SetFont(font, *wxBLACK);
    double w = 0, h = 0;
    gc->GetTextExtent(decor_text(label), &w, &h);
    text_w = int(std::ceil(w));
    text_h = int(std::ceil(h));
  }
  // A 100 pixel bar under text 40 wide and 14 high gives a plate of 112 by 34: the wider of the
  // two plus padding, and 20 rows for bar, ticks and margins.
  const int width = std::max(bar, text_w) + 2 * pad, height = text_h + 14 + pad;
  wxImage image = decor_blank(width, height);
  {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(wxColour(255, 255, 255, 190)));
    gc->DrawRoundedRectangle(0, 0, width, height, 3);
    gc->SetFont(font, wxColour(0, 0, 0));
    gc->DrawText(decor_text(label), (width - text_w) / 2.0, pad / 2.0);
    // With the plate 34 high the bar fills rows 24 to 27 and the ticks 18 to 23, just clear of the
    // text, which ends at 17.
    const double x0 = (width - bar) / 2.0, y = height - pad - 4.0;
    gc->SetBrush(wxBrush(wxColour(0, 0, 0)));
    gc->DrawRectangle(x0, y, bar, 4);
    // The last tick starts 2 pixels early so that its right edge meets the bar's end.
    for (double x : {x0, x0 + bar / 2.0, x0 + bar - 2.0}) gc->DrawRectangle(x, y - 6, 2, 6);
  }
  return image;
}

// Cross hairs with a gap in the middle, dark edged.
wxImage decor_mark_image() {
  constexpr int size = 25;
  wxImage image = decor_blank(size, size);
  {
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
    gc->SetAntialiasMode(wxANTIALIAS_NONE);
    const double c = size / 2.0;
    // The wide dark strokes go first; the narrower yellow ones then leave a dark edge of 1 pixel
    // on either side.
    for (int pass = 0; pass < 2; ++pass) {
      gc->SetPen(pass ? wxPen(wxColour(255, 230, 40), 2) : wxPen(wxColour(0, 0, 0, 200), 4));
      gc->StrokeLine(c, 1, c, c - 4);
      gc->StrokeLine(c, c + 4, c, size - 1);
      gc->StrokeLine(1, c, c - 4, c);
      gc->StrokeLine(c + 4, c, size - 1, c);
    }
  }
  return image;
}

}  // namespace

gl_decorations::~gl_decorations() { release_gl(); }

void gl_decorations::release_gl() {
  // Resetting each picture also clears its handle and key, so the next draw paints it afresh
  // instead of binding a deleted texture.
  for (picture* p : {&m_compass[0], &m_compass[1], &m_compass[2], &m_scale, &m_mark, &m_frame_dark, &m_frame_light}) {
    if (p->texture) glDeleteTextures(1, &p->texture);
    *p = picture();
  }
  m_quad.release();
  m_program.release();
}

// Builds the program on first use and remembers a failure, so a broken shader isn't compiled again
// every frame. Call end only after this returned true.
bool gl_decorations::begin(int width, int height) {
  if (m_failed) return false;
  if (!m_program.id()) {
    std::string error;
    if (!m_program.build(panel_vertex_shader, panel_fragment_shader, error)) {
      m_failed = true;
      return false;
    }
    m_quad.make();
  }
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, width, height);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(m_program.id());
  glUniform2f(m_program.uniform("u_viewport"), float(width), float(height));
  glUniform1i(m_program.uniform("u_texture"), 0);
  glActiveTexture(GL_TEXTURE0);
  return true;
}

// Sets depth testing on and blending off outright, without having saved what they were; the
// viewport and program stay as begin left them.
void gl_decorations::end() {
  glBindVertexArray(0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
}

// Takes the quad's size from the picture, so the picture must have been refreshed before.
void gl_decorations::put(picture& p, int x, int y) {
  glBindTexture(GL_TEXTURE_2D, p.texture);
  m_quad.draw(float(x), float(y), float(x + p.width), float(y + p.height));
}

void gl_decorations::draw(const std::vector<decorated_pane>& panes, int width, int height) {
  bool any = false;
  for (const auto& p : panes) any = any || p.compass || p.scale_metres > 0 || p.lookat;
  if (!any || !begin(width, height)) return;
  // Repaints only if the texture is missing or the key differs, so the key must cover everything
  // that make draws from. The old texture is deleted first, or it would leak.
  const auto refresh = [](picture& p, const std::u16string& key, auto&& make) {
    if (p.texture && p.key == key) return;
    if (p.texture) glDeleteTextures(1, &p.texture);
    const wxImage image = make();
    p.texture = decor_upload(image);
    p.width = image.GetWidth();
    p.height = image.GetHeight();
    p.key = key;
  };
  for (const auto& pane : panes) {
    if (pane.width <= 0 || pane.height <= 0) continue;
    glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom: in a window 600 high, a pane at top 100 with height 200
    // starts at 600 - 100 - 200 = 300. The scissor keeps a decoration from spilling into the
    // neighbouring pane.
    glScissor(pane.left, height - pane.top - pane.height, pane.width, pane.height);
    if (pane.lookat) {
      refresh(m_mark, u"mark", [] { return decor_mark_image(); });
      // The look-at point is already in window pixels, so the pane's corner isn't added. Half of
      // 25 is 12 in whole numbers, which puts the middle pixel on the point.
      put(m_mark, int(std::lround(pane.lookat_x)) - m_mark.width / 2, int(std::lround(pane.lookat_y)) - m_mark.height / 2);
    }
    if (pane.scale_metres > 0 && pane.scale_pixels >= 1) {
      const std::u16string label = scale_bar_label(pane.scale_metres);
      const int px = int(std::lround(pane.scale_pixels));
      // The panes share one scale picture, so panes with different bars repaint it in turn; each
      // is drawn before the next replaces it. The key holds the rounded length, the same rounding
      // the painter uses.
      refresh(m_scale, label + u"/" + std::u16string(1, char16_t(px)),
              [&] { return decor_scale_image(pane.scale_pixels, label); });
      put(m_scale, pane.left + (pane.width - m_scale.width) / 2, pane.top + pane.height - m_scale.height - decor_margin);
    }
    if (pane.compass) {
      // The clamped type indexes both the sizes and the cached pictures, so an odd value can't
      // reach outside them.
      const int type = std::clamp(pane.compass_type, 0, 2);
      // Half a degree apart is the same picture.
      const long step = std::lround(pane.north * 360 / std::numbers::pi);
      picture& c = m_compass[type];
      // A north of pi / 2 gives step 180, painted at 180 * pi / 360 = pi / 2 again. Painting from
      // the step, not the exact angle, makes equal keys mean equal pictures.
      refresh(c, std::u16string(1, char16_t(step & 0xFFFF)),
              [&] { return decor_compass_image(decor_compass_sizes[type], step * std::numbers::pi / 360); });
      put(c, pane.left + pane.width - c.width - decor_margin, pane.top + decor_margin);
    }
  }
  // This has to be undone here, since end leaves the scissor test alone.
  glDisable(GL_SCISSOR_TEST);
  end();
}

void gl_decorations::draw_frame(int left, int top, int frame_width, int frame_height, int thickness, int width,
                                int height) {
  if (thickness <= 0 || frame_width <= 0 || frame_height <= 0 || !begin(width, height)) return;
  // One texel stretched over a quad gives a plain colour, so frames can use the same shader as the
  // pictures. The colour never changes, hence no key.
  const auto solid = [](picture& p, unsigned char grey) {
    if (p.texture) return;
    wxImage image(1, 1);
    image.SetRGB(0, 0, grey, grey, grey);
    image.InitAlpha();
    image.SetAlpha(0, 0, 255);
    p.texture = decor_upload(image);
    p.width = p.height = 1;
  };
  solid(m_frame_dark, 0x30);
  solid(m_frame_light, 0xF0);
  // Ring k lies k + 1 pixels outside the rectangle; the outermost is dark.
  for (int k = 0; k < thickness; ++k) {
    glBindTexture(GL_TEXTURE_2D, (k == thickness - 1 ? m_frame_dark : m_frame_light).texture);
    const float l = float(left - k - 1), t = float(top - k - 1);
    const float r = float(left + frame_width + k + 1), b = float(top + frame_height + k + 1);
    // Top and bottom edges take the corners and the sides stop short of them. For left 10, width
    // 20 and k = 0, l is 9 and r is 31, so the sides fill columns 9 and 30, just outside 10 to 29.
    m_quad.draw(l, t, r, t + 1);
    m_quad.draw(l, b - 1, r, b);
    m_quad.draw(l, t + 1, l + 1, b - 1);
    m_quad.draw(r - 1, t + 1, r, b - 1);
  }
  end();
}

}  // namespace Kelo::draw
