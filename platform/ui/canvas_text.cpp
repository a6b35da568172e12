// Text of the canvas: measuring and drawing with the classic format flags,
// in the selected font, text colour and background mode.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "platform/ui/canvas_internal.h"
#include "platform/ui/font_roles.h"
#include "platform/ui/window_pos.h"

namespace kwin {

namespace {

using ops = canvas_ops;

// UTF-8 of the text; `mark` (a UTF-16 index) is mapped to its byte offset.
std::string utf8(const std::u16string& s, int mark = -1, int* mark_byte = nullptr, int* mark_end = nullptr) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (int(i) == mark && mark_byte) *mark_byte = static_cast<int>(out.size());
    unsigned cp = s[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    else if (cp >= 0xD800 && cp < 0xE000)
      cp = 0xFFFD;
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    if (int(i) == mark && mark_end) *mark_end = static_cast<int>(out.size());
  }
  return out;
}

// "&x" shows x underlined, "&&" shows "&"; returns the index of the marked
// character or -1.
int strip_prefixes(std::u16string& text) {
  std::u16string out;
  int mark = -1;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'&' && i + 1 < text.size()) {
      ++i;
      if (text[i] != u'&') mark = static_cast<int>(out.size());
    } else if (text[i] == u'&') {
      continue;
    }
    out += text[i];
  }
  text = std::move(out);
  return mark;
}

cairo_t* measuring_context() {
  thread_local cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  thread_local cairo_t* cr = cairo_create(surface);
  return cr;
}

PangoFontDescription* font_description(const LOGFONTW& font) {
  PangoFontDescription* desc = pango_font_description_new();
  const std::u16string face(font.lfFaceName);
  pango_font_description_set_family(desc, resolve_face(face).c_str());
  pango_font_description_set_absolute_size(desc, font_em_pixels(font) * PANGO_SCALE);
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(font.lfWeight ? font.lfWeight : 400, 100, 1000)));
  if (font.lfItalic) pango_font_description_set_style(desc, PANGO_STYLE_ITALIC);
  return desc;
}

// The natural average character width of the font, in pixels.
int natural_char_width(const LOGFONTW& font) {
  PangoContext* context = pango_cairo_create_context(measuring_context());
  PangoFontDescription* desc = font_description(font);
  PangoFontMetrics* m = pango_context_get_metrics(context, desc, nullptr);
  const int w = std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m)));
  pango_font_metrics_unref(m);
  pango_font_description_free(desc);
  g_object_unref(context);
  return w;
}

// A font with an average character width (lfWidth) is squeezed or widened
// horizontally by this factor against its natural width.
double width_factor(const LOGFONTW& font) {
  if (font.lfWidth <= 0) return 1.0;
  return double(font.lfWidth) / natural_char_width(font);
}
int scaled(int width, double factor) { return factor == 1.0 ? width : int(std::lround(width * factor)); }

// A layout of `bytes` (UTF-8) in the font described; the bytes from
// `mark_byte` to `mark_end` underlined.
PangoLayout* layout_in(cairo_t* cr, const PangoFontDescription* desc, const LOGFONTW& font, const std::string& bytes,
                       int mark_byte = -1, int mark_end = -1) {
  PangoLayout* layout = pango_cairo_create_layout(cr ? cr : measuring_context());
  pango_layout_set_font_description(layout, desc);
  pango_layout_set_text(layout, bytes.data(), static_cast<int>(bytes.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  if (font.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (font.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  if (mark_byte >= 0 && mark_end > mark_byte) {
    PangoAttribute* a = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
    a->start_index = static_cast<guint>(mark_byte);
    a->end_index = static_cast<guint>(mark_end);
    pango_attr_list_insert(attrs, a);
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);
  return layout;
}

// A layout of the text in the font; `mark` underlines one character.
PangoLayout* make_layout(cairo_t* cr, const std::u16string& text, const LOGFONTW& font, int mark = -1) {
  PangoFontDescription* desc = font_description(font);
  int mark_byte = -1, mark_end = -1;
  const std::string bytes = utf8(text, mark, &mark_byte, &mark_end);
  PangoLayout* layout = layout_in(cr, desc, font, bytes, mark_byte, mark_end);
  pango_font_description_free(desc);
  return layout;
}

void set_text_colour(cairo_t* cr, COLORREF c) {
  cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Fills a device rectangle with a colour through the clip (and `box` when given).
void fill_box(canvas& c, const RECT& d, COLORREF colour, const RECT* box) {
  RECT r = d;
  if (box) r = {std::max(r.left, box->left), std::max(r.top, box->top), std::min(r.right, box->right),
                std::min(r.bottom, box->bottom)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  std::vector<pixel_run> runs;
  ops::rect_runs(r, runs);
  ops::fill_runs(c, runs, ops::solid_paint(c, to_pixel(colour), R2_COPYPEN));
}

// Shows a layout at a device point, clipped to the canvas clip and `box`.
void show_layout(canvas& c, PangoLayout* layout, double x, double y, const RECT* box, double angle_deg = 0,
                 double x_scale = 1.0) {
  canvas_target& t = ops::tg(c);
  if (!t.cr) return;
  ops::begin(c);
  cairo_t* cr = t.cr;
  cairo_save(cr);
  ops::apply_clip(c);
  if (box) {
    cairo_new_path(cr);
    cairo_rectangle(cr, box->left, box->top, box->right - box->left, box->bottom - box->top);
    cairo_clip(cr);
  }
  set_text_colour(cr, c.GetTextColor());
  cairo_move_to(cr, x, y);
  if (angle_deg != 0) cairo_rotate(cr, -angle_deg * M_PI / 180.0);
  if (x_scale != 1.0) {
    cairo_translate(cr, x, y);
    cairo_scale(cr, x_scale, 1.0);
    cairo_move_to(cr, 0, 0);
  }
  pango_cairo_update_layout(cr, layout);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  ops::end(c);
}

int baseline_px(PangoLayout* layout) { return PANGO_PIXELS(pango_layout_get_baseline(layout)); }

// Font metrics come out in device units on a scaled context (a printer's page
// drawn in points), while extents stay in user units: such a context is
// measured on the unscaled one.
cairo_t* metrics_context(cairo_t* cr) {
  if (!cr) return nullptr;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double sx = 1, sy = 1;
  cairo_surface_get_device_scale(cairo_get_target(cr), &sx, &sy);
  const bool plain = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && sx == 1 && sy == 1;
  return plain ? cr : nullptr;
}

// The cell height (ascent and descent) per em of the faces a role stands
// for; 0 for no role.
double canvas_role_cell_per_em(font_role role) {
  switch (role) {
    // The Japanese interface faces fill their cell with the em.
    case font_role::sans: return 1.0;
    case font_role::serif: return 1.15;
    case font_role::mono: return 1.13;
    case font_role::none: break;
  }
  return 0;
}

}  // namespace

int font_em_pixels(const LOGFONTW& font) {
  if (font.lfHeight == 0) return 12;
  if (font.lfHeight < 0) return std::max(1, -font.lfHeight);
  // A cell height. A role face keeps the cell of the face it stands for
  // (the families behind the roles have a much taller cell, which would
  // shrink the text by a third).
  const std::u16string face(font.lfFaceName);
  if (const double cell_per_em = canvas_role_cell_per_em(role_of_face(face)); cell_per_em > 0)
    return std::max(1, int(std::lround(font.lfHeight / cell_per_em)));
  // Any other family: its own cell at a large em tells the share of the em
  // in it (kept per family, weight and slant on each thread).
  const std::string family = resolve_face(face);
  const int weight = font.lfWeight ? font.lfWeight : 400;
  thread_local std::map<std::tuple<std::string, int, bool>, double> canvas_cell_per_em;
  auto [it, fresh] = canvas_cell_per_em.try_emplace({family, weight, font.lfItalic != 0}, 0.0);
  if (fresh) {
    constexpr int probe_em = 1000;
    LOGFONTW probe = font;
    probe.lfHeight = -probe_em;
    PangoContext* context = pango_cairo_create_context(measuring_context());
    PangoFontDescription* desc = font_description(probe);
    PangoFontMetrics* m = pango_context_get_metrics(context, desc, nullptr);
    const double cell = double(pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) / PANGO_SCALE;
    pango_font_metrics_unref(m);
    pango_font_description_free(desc);
    g_object_unref(context);
    it->second = cell > 0 ? cell / probe_em : 1.0;
  }
  return std::max(1, int(std::lround(font.lfHeight / it->second)));
}

int canvas::DrawText(const char16_t* text, int count, RECT* r, UINT format) {
  if (!text) return 0;
  std::u16string s = count < 0 ? std::u16string(text) : std::u16string(text, static_cast<std::size_t>(count));
  return DrawText(s, r, format);
}

int canvas::DrawText(const std::u16string& input, RECT* rp, UINT format) {
  if (!rp) return 0;
  std::u16string text = input;
  int mark = -1;
  if (!(format & DT_NOPREFIX)) {
    mark = strip_prefixes(text);
    if (format & DT_HIDEPREFIX) mark = -1;
  }
  const RECT r = *rp;
  const canvas_core& k = m_state->core;
  PangoLayout* layout = make_layout(m_target->cr, text, k.font, mark);
  const bool single = format & DT_SINGLELINE;
  if (single) pango_layout_set_single_paragraph_mode(layout, TRUE);
  const int width = r.right - r.left;
  const bool wrap = (format & DT_WORDBREAK) && !single;
  const UINT ellipsis = format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS);
  // The full extent first: what DT_CALCRECT reports.
  if (wrap && width > 0) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, (format & DT_EDITCONTROL) ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  // A squeezed font: single-line text only (wrapped text keeps its natural width).
  const double sx = wrap ? 1.0 : width_factor(k.font);
  int tw = scaled(logical.width, sx), th = logical.height;
  if (text.empty()) {
    TEXTMETRICW tm;
    GetTextMetrics(&tm);
    th = tm.tmHeight;
    tw = 0;
  }
  if (format & DT_CALCRECT) {
    if (wrap) {
      // The widest line, the rectangle widened when a word does not fit.
      rp->right = r.left + std::max(logical.x + logical.width, 0);
    } else {
      rp->right = r.left + tw;
    }
    rp->bottom = r.top + th;
    g_object_unref(layout);
    return th;
  }
  if (ellipsis && width > 0 && !wrap) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    tw = logical.width;
  }
  const bool boxed = pango_layout_get_width(layout) >= 0;
  pango_layout_set_alignment(layout, (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                     : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                           : PANGO_ALIGN_LEFT);
  if (boxed) pango_layout_get_pixel_extents(layout, nullptr, &logical);
  const RECT d = ops::to_device(*this, r);
  int x = d.left, y = d.top;
  if (!boxed) {
    if (format & DT_CENTER) x = d.left + (width - tw) / 2;
    else if (format & DT_RIGHT) x = d.right - tw;
  }
  if (single) {
    if (format & DT_VCENTER) y = d.top + (d.bottom - d.top - th) / 2;
    else if (format & DT_BOTTOM) y = d.bottom - th;
  }
  const RECT* box = (format & DT_NOCLIP) ? nullptr : &d;
  if (k.bk_mode == OPAQUE && !text.empty()) {
    const int lx = boxed ? x + logical.x : x;
    fill_box(*this, {lx, y, lx + logical.width, y + th}, k.bk, box);
  }
  if (!text.empty()) show_layout(*this, layout, boxed ? x : x - scaled(logical.x, sx), y, box, 0, boxed ? 1.0 : sx);
  g_object_unref(layout);
  if (single && (format & (DT_VCENTER | DT_BOTTOM))) return y + th - d.top;
  return th;
}

bool canvas::TextOut(int x, int y, const std::u16string& text) { return ExtTextOut(x, y, 0, nullptr, text); }

bool canvas::ExtTextOut(int x, int y, UINT options, const RECT* r, const std::u16string& text) {
  const canvas_core& k = m_state->core;
  RECT box{};
  if (r) box = ops::to_device(*this, *r);
  if (r && (options & ETO_OPAQUE)) fill_box(*this, box, k.bk, nullptr);
  if (text.empty()) return true;
  PangoLayout* layout = make_layout(m_target->cr, text, k.font);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  const double sx = width_factor(k.font);
  logical.x = scaled(logical.x, sx);
  logical.width = scaled(logical.width, sx);
  const POINT d = ops::to_device(*this, x, y);
  int px = d.x, py = d.y;
  const UINT ha = k.text_align & 6, va = k.text_align & 24;
  if (ha == TA_CENTER) px -= logical.width / 2;
  else if (ha == TA_RIGHT) px -= logical.width;
  if (va == TA_BASELINE) py -= baseline_px(layout);
  else if (va == TA_BOTTOM) py -= logical.height;
  const RECT* clip = (r && (options & ETO_CLIPPED)) ? &box : nullptr;
  const double angle = k.font.lfEscapement / 10.0;
  if (angle == 0) {
    if (k.bk_mode == OPAQUE) fill_box(*this, {px, py, px + logical.width, py + logical.height}, k.bk, clip);
    show_layout(*this, layout, px - logical.x, py, clip, 0, sx);
  } else {
    // Rotated about the reference point.
    const double rad = angle * M_PI / 180.0;
    const double ox = px - d.x, oy = py - d.y;
    const double rx = d.x + ox * std::cos(rad) + oy * std::sin(rad), ry = d.y - ox * std::sin(rad) + oy * std::cos(rad);
    show_layout(*this, layout, rx, ry, clip, angle);
  }
  g_object_unref(layout);
  return true;
}

SIZE canvas::GetTextExtent(const std::u16string& text) const {
  const canvas_core& k = m_state->core;
  PangoLayout* layout = make_layout(m_target->cr, text, k.font);
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  TEXTMETRICW tm;
  GetTextMetrics(&tm);
  return {scaled(logical.width, width_factor(k.font)), std::max(logical.height, tm.tmHeight)};
}

namespace {

// The widest of `texts` measured in `layout`.
int widest_in(PangoLayout* layout, const std::u16string_view* texts, std::size_t count, double factor) {
  pango_layout_set_single_paragraph_mode(layout, TRUE);
  int widest = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const std::string bytes = utf8(std::u16string(texts[n]));
    pango_layout_set_text(layout, bytes.data(), static_cast<int>(bytes.size()));
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    widest = std::max(widest, scaled(logical.width, factor));
  }
  return widest;
}

// Whether a layout on a thread's own measuring context measures as one on
// `cr` does: an image surface's, unscaled, with no font options of its own.
bool measures_as_any_thread(cairo_t* cr) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
  if (cairo_surface_get_type(cairo_get_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_font_options_t* own = cairo_font_options_create();
  cairo_font_options_t* plain = cairo_font_options_create();
  cairo_get_font_options(cr, own);
  const bool same = cairo_font_options_equal(own, plain);
  cairo_font_options_destroy(plain);
  cairo_font_options_destroy(own);
  return same;
}

}  // namespace

int canvas::GetWidestText(std::size_t count, const std::function<const char16_t*(std::size_t)>& text) const {
  // Each distinct text is measured once, in one layout a thread: a layout
  // of its own and the font's metrics for every cell cost more than
  // shaping the text itself. A column of thousands of texts is shared out
  // among threads, each measuring in its own font map.
  const canvas_core& k = m_state->core;
  const double factor = width_factor(k.font);
  std::unordered_set<std::u16string_view> seen;
  std::vector<std::u16string_view> texts;
  for (std::size_t n = 0; n < count; ++n) {
    const char16_t* t = text(n);
    if (t && *t && seen.insert(std::u16string_view(t)).second) texts.emplace_back(t);
  }
  constexpr std::size_t k_per_thread = 2000;
  const std::size_t threads =
      std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), texts.size() / k_per_thread);
  if (threads < 2 || !measures_as_any_thread(m_target->cr)) {
    PangoLayout* layout = make_layout(m_target->cr, std::u16string(), k.font);
    const int widest = widest_in(layout, texts.data(), texts.size(), factor);
    g_object_unref(layout);
    return widest;
  }
  // The face is resolved here: the threads only read the description.
  PangoFontDescription* desc = font_description(k.font);
  std::vector<int> widest(threads, 0);
  std::vector<std::thread> workers;
  for (std::size_t w = 0; w < threads; ++w) {
    const std::size_t first = texts.size() * w / threads, end = texts.size() * (w + 1) / threads;
    workers.emplace_back([&, w, first, end] {
      cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
      cairo_t* cr = cairo_create(surface);
      PangoLayout* layout = layout_in(cr, desc, k.font, std::string());
      widest[w] = widest_in(layout, texts.data() + first, end - first, factor);
      g_object_unref(layout);
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    });
  }
  for (std::thread& t : workers) t.join();
  pango_font_description_free(desc);
  return *std::max_element(widest.begin(), widest.end());
}

bool canvas::GetTextMetrics(TEXTMETRICW* out) const {
  if (!out) return false;
  const canvas_core& k = m_state->core;
  PangoLayout* layout = make_layout(metrics_context(m_target->cr), u"Xg", k.font);
  PangoContext* context = pango_layout_get_context(layout);
  PangoFontDescription* desc = font_description(k.font);
  PangoFontMetrics* m = pango_context_get_metrics(context, desc, nullptr);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  const int ascent = PANGO_PIXELS(pango_font_metrics_get_ascent(m));
  const int descent = PANGO_PIXELS(pango_font_metrics_get_descent(m));
  out->tmAscent = ascent;
  out->tmDescent = descent;
  out->tmHeight = std::max(ascent + descent, logical.height);
  const int em = font_em_pixels(k.font);
  out->tmInternalLeading = std::max(0, out->tmHeight - em);
  out->tmExternalLeading = 0;
  out->tmAveCharWidth = k.font.lfWidth > 0 ? k.font.lfWidth
                                           : std::max(1, PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(m)));
  out->tmMaxCharWidth = std::max(out->tmAveCharWidth, PANGO_PIXELS(pango_font_metrics_get_approximate_digit_width(m)) * 2);
  out->tmWeight = k.font.lfWeight ? k.font.lfWeight : 400;
  pango_font_metrics_unref(m);
  pango_font_description_free(desc);
  g_object_unref(layout);
  return true;
}

}  // namespace kwin
