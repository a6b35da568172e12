// Axes: value-to-pixel mapping, ticks, labels, room, scale layout and drawing.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "ui/graph/graph_container.h"
#include "ui/graph/graph_objects.h"
#include "ui/graph/graph_text_block.h"

namespace Kelo {

using namespace kwin;

namespace {

// Truncates towards zero: 1 mm at 96 dpi is 3.78 and gives 3 pixels.
int mm(int dpi, double millimetres) { return int(dpi / 25.4 * millimetres); }

// Each byte becomes one UTF-16 unit, which suits the ASCII digits and signs formatted in these
// functions.
std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string format_fixed(int precision, double v) {
  precision = std::clamp(precision, 0, 340);
  // The first call just measures, because a large double in fixed notation can run to over 300
  // digits. The extra byte holds the terminator and is cut off again by the resize.
  const int n = std::snprintf(nullptr, 0, "%.*f", precision, v);
  if (n <= 0) return {};
  std::string buf(std::size_t(n) + 1, '\0');
  std::snprintf(buf.data(), buf.size(), "%.*f", precision, v);
  buf.resize(std::size_t(n));
  return widen(buf);
}

// Selects and restores a pen and a font around an axis drawing.
struct pen_font_guard {
  canvas& dc;
  CPen* pen;
  LOGFONTW font;
  COLORREF text;
  // Font and text colour are saved at once. The pen stays null until the drawing code stores what
  // SelectObject returned, so the destructor puts a pen back only if one was replaced.
  explicit pen_font_guard(canvas& d) : dc(d), pen(nullptr), font(d.GetCurrentFont()), text(d.GetTextColor()) {}
  ~pen_font_guard() {
    if (pen) dc.SelectObject(pen);
    dc.SelectFont(font);
    dc.SetTextColor(text);
  }
};

// Axes can grow up or left, which leaves the end cursor smaller than the start; hit_test needs the
// edges in ascending order.
RECT normalised(int l, int t, int r, int b) { return {std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)}; }

}  // namespace

// --- mapping ----------------------------------------------------------------------

int gobject_axis_impl::g2p(const graph_draw_context& c, double v) const {
  const double s = m_scale, o = m_origin;
  // Only x axes are shifted by the half pitch. With scale 2, origin 10, plot left 50 and no half
  // pitch, value 15 maps to 50 - 20 + 30 = 60. Y pixels grow downwards, so an unreversed y axis
  // subtracts from the bottom instead.
  const double h = m_x ? half_pitch() : 0.0;
  double p;
  if (m_x) p = !m_reverse ? c.plot.left - s * o + s * (v + h) : s * o + c.plot.right - s * (v - h);
  else p = !m_reverse ? s * o + c.plot.bottom - s * v : c.plot.top - s * o + s * v;
  return graph_round_pixel(p);
}

double gobject_axis_impl::p2g(const graph_draw_context& c, int px) const {
  // Undoes g2p up to pixel rounding: with scale 2, origin 10 and plot left 50, pixel 60 gives (60
  // - 30) / 2 = 15. The scale must not be 0.
  const double s = m_scale, o = m_origin;
  const double h = m_x ? half_pitch() : 0.0;
  if (m_x) {
    if (!m_reverse) return (px - (c.plot.left - s * o)) / s - h;
    return (std::trunc(s * o) + c.plot.right - px) / s + h;
  }
  if (!m_reverse) return (s * o + c.plot.bottom - px) / s;
  return (px - (c.plot.top - s * o)) / s;
}

// Converts a length, not a position, so origin, direction and half pitch play no part.
int gobject_axis_impl::g2ps(const graph_draw_context&, double length) const { return graph_round_pixel(m_scale * length); }

void gobject_axis_impl::visible_range(double& min, double& max) const {
  if (m_x) {
    // With origin 0, range 10, pitch 1 and a half pitch of 0.5 the visible x range runs from -0.5
    // to 10.5.
    const double h = half_pitch();
    min = m_origin - h;
    max = m_origin + m_range - h + m_pitch;
  } else {
    min = m_origin;
    max = m_origin + m_range;
  }
}

bool gobject_axis_impl::hit_test(POINT p) const {
  // The right and bottom edges are exclusive. An axis drawn as hidden has an empty area and is
  // never hit.
  const RECT& r = m_axis_area;
  return m_display_axis && r.right > r.left && r.bottom > r.top && p.x >= r.left && p.x < r.right && p.y >= r.top &&
         p.y < r.bottom;
}

void gobject_axis_impl::layout(graph_draw_context& c) {
  // Must run before g2p or p2g, which read the scale. In mode 0 the range is given: 400 pixels
  // over 50 units make 8 pixels per unit. Otherwise the scale is given and the range follows: 100
  // pixels for 20 units make 5 per unit, so 400 pixels show 80. The minimum shrinks the scale when
  // the plot is shorter than m_scale_pixels.
  const double E = m_x ? c.plot.right - c.plot.left : c.plot.bottom - c.plot.top;
  if (m_range_mode == 0) {
    m_scale = E / m_range;
  } else {
    m_scale = std::min(E, double(m_scale_pixels)) / m_scale_units;
    m_range = E / m_scale;
  }
}

// --- ticks ------------------------------------------------------------------------

double gobject_axis_impl::first_tick() const {
  // Ticks fall on multiples of the pitch: origin 23 with pitch 10 starts at 20, ahead of the
  // origin. As fmod keeps the sign, -23 starts at -20. Absolute time counts from the origin
  // itself.
  return m_absolute_time ? m_origin : m_origin - std::fmod(m_origin, m_pitch);
}

std::vector<double> gobject_axis_impl::tick_values(const graph_draw_context& c) const {
  std::vector<double> out;
  const int extent = m_x ? c.plot.right - c.plot.left : c.plot.bottom - c.plot.top;
  // More ticks than pixels cannot be told apart: the loop stops there, and
  // when a step no longer moves the value (an infinite range, a pitch below
  // the resolution of the origin, a pitch of 0 or below).
  const long cap = std::max(extent, 0) + 3L;
  const double limit = tick_limit();
  double t = first_tick();
  for (long i = 0; i < cap && t <= limit; ++i) {
    // The value is stored before the step is tested, so a pitch of 0 still yields one tick. The
    // negated comparison also ends the loop on NaN.
    out.push_back(t);
    const double next = t + m_pitch;
    if (!(next > t)) break;
    t = next;
  }
  return out;
}

int gobject_axis_impl::last_tick_position(graph_draw_context& c) const {
  if (!m_x) return 0;
  int last = 0;
  for (double v : tick_values(c)) {
    const int x = g2p(c, v);
    // Takes the largest pixel rather than the final tick, because a reversed axis runs right to
    // left. The result is 0 when no tick lies in the plot, as it is for a y axis.
    if (x >= c.plot.left && x <= c.plot.right) last = std::max(last, x);
  }
  return last;
}

// --- labels ------------------------------------------------------------------------

std::u16string gobject_axis_impl::display_title_text() const {
  // A title that already holds a bracket is taken to name its unit: "Load" with unit "kN" becomes
  // "Load(kN)", while "Load (N)" stays as it is.
  if (!m_unit.empty() && m_title.find(u'(') == std::u16string::npos) return m_title + u"(" + m_unit + u")";
  return m_title;
}

std::u16string gobject_axis_impl::label_text(double v, double p, int mode, const guide_label_context* label) const {
  if (m_absolute_time) {
    // Mode 1 asks for a sample text for measuring, not for the label of a value.
    if (mode == 1) return u"99:99:99";
    // Converting a double outside the 64-bit range to an integer is undefined, so the milliseconds
    // are bounded first and a non-finite value counts as 0.
    auto clamp_ms = [](double ms) { return std::isfinite(ms) ? std::clamp(ms, -9.0e15, 9.0e15) : 0.0; };
    const systime t(m_base_time.value() + std::int64_t(clamp_ms(std::trunc(m_ms_per_unit * v))));
    const systime tp(m_base_time.value() + std::int64_t(clamp_ms(std::trunc(m_ms_per_unit * p))));
    const dt d = t.localtime(), dp = tp.localtime();
    char buf[64];
    std::string s;
    // p is the preceding tick. The date line appears when the day differs from it, and on the
    // first tick, for which callers pass v as p: after a tick at 23:00, the one at 00:00 carries
    // the new date.
    if (d.day != dp.day || v == p) {
      std::snprintf(buf, sizeof buf, "%02d/%02d\n", d.month, d.day);
      s += buf;
    }
    if (m_pitch * m_ms_per_unit < 60000) std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", d.hour, d.minute, d.second);
    else std::snprintf(buf, sizeof buf, "%02d:%02d", d.hour, d.minute);
    return widen(s + buf);
  }
  if (m_guide_text_handler) {
    // The handler gets the context only when its sizes and pitch are all non-zero; otherwise it
    // gets null. If it returns false, the numeric formats below apply.
    const bool usable = label && label->label_width != 0 && label->label_height != 0 && label->pitch_pixels != 0;
    CKeloString text;
    gobject_axis handle(const_cast<gobject_axis_impl*>(this));
    if (m_guide_text_handler->get_guide_text(handle, mode, v, p, usable ? label : nullptr, text))
      return std::u16string(text.GetString());
  }
  if (m_log_scale) {
    const double shown = std::pow(10.0, v) * m_guide_text_scale;
    // On a log scale v is the exponent. For -3 the value is 0.001 and needs 3 decimals, so a lower
    // m_guide_precision is raised to 3; for 2 the term is clamped to -1 and m_guide_precision
    // decides. The clamp also keeps the cast to int in range.
    const double digits = std::isfinite(v) ? std::clamp(-std::floor(v), -1.0, 340.0) : 0.0;
    return format_fixed(std::max(m_guide_precision, int(digits)), shown);
  }
  return format_fixed(m_guide_precision, v * m_guide_text_scale);
}

// Returns the room one label needs, measured in the font now selected, so callers select the guide
// font first. Times and handler texts use a sample; plain numbers are formatted in turn, and the
// greatest width and height are kept separately.
SIZE gobject_axis_impl::label_probe(canvas& dc, int) {
  if (m_absolute_time) return dc.GetTextExtent(u"99:99:99");
  if (m_guide_text_handler) {
    CKeloString text;
    gobject_axis handle(this);
    if (m_guide_text_handler->get_guide_text(handle, 1, 0, 0, nullptr, text))
      return dc.GetTextExtent(std::u16string(text.GetString()));
  }
  SIZE best;
  const double first = first_tick(), last = first + m_range;
  double prev = first;
  double t = first;
  // Bounded: a range of more labels than a screen shows is measured by its
  // first ones.
  for (int i = 0; i < 1024 && t <= last; ++i) {
    const std::u16string s = label_text(t, prev, 0, nullptr);
    if (!s.empty()) {
      graph_text_block b;
      b.make(dc, s, 0);
      best.cx = std::max(best.cx, b.W);
      best.cy = std::max(best.cy, b.H);
    }
    prev = t;
    const double next = t + m_pitch;
    if (!(next > t)) break;
    t = next;
  }
  return best;
}

int gobject_axis_impl::automatic_precision(int start) const {
  // Bounded: beyond 17 digits a double shows nothing new.
  int precision = std::max(start, 0);
  for (; precision < 17; ++precision) {
    bool repeated = false;
    std::u16string before;
    const double limit = tick_limit();
    double t = first_tick();
    for (int i = 0; i < 100000 && t <= limit; ++i) {
      const std::u16string s = format_fixed(precision, t);
      if (i > 0 && s == before) {
        repeated = true;
        break;
      }
      before = s;
      const double next = t + m_pitch;
      if (!(next > t)) break;
      t = next;
    }
    if (!repeated) break;
  }
  return precision;
}

// --- room and drawing ---------------------------------------------------------------

void gobject_axis_impl::measure(SIZE& out, graph_draw_context& c) {
  // A hidden axis, or a context without a canvas, asks for no room. This must add up the same
  // parts as draw_x and draw_y: tick length, label, a 1 mm gap and the title.
  out = {0, 0};
  if (!m_display_axis || !c.dc) return;
  canvas& dc = *c.dc;
  const LOGFONTW saved = dc.GetCurrentFont();
  SIZE probe;
  if (m_display_guide) {
    dc.SelectFont(m_guide_font.font(c.dpi));
    probe = label_probe(dc, c.dpi);
  }
  graph_text_block title;
  if (m_display_title) {
    dc.SelectFont(m_title_font.font(c.dpi));
    title.make(dc, display_title_text(), m_title_font.escapement());
  }
  if (m_x) {
    out.cy = (m_display_title ? title.BH + mm(c.dpi, 1) : 0) +
             (m_display_guide ? mm(c.dpi, m_tick_length) + probe.cy : 0);
    dc.SelectFont(m_guide_font.font(c.dpi));
    // Half the width of the label at the far end is reported as well, since a label centred on its
    // tick can reach that far past the plot. With a fixed scale that end is the scroll maximum.
    const double v = m_range_mode == 0 ? first_tick() + m_range : m_scroll_max;
    graph_text_block b;
    b.make(dc, label_text(v, v, 0, nullptr), 0);
    out.cx = b.W / 2;
  } else {
    out.cx = (m_display_title ? title.BW + mm(c.dpi, 1) : 0) +
             (m_display_guide ? probe.cx + mm(c.dpi, m_tick_length) : 0);
  }
  dc.SelectFont(saved);
}

void gobject_axis_impl::draw(graph_draw_context& c) {
  if (!c.dc) return;
  if (m_x) draw_x(c);
  else draw_y(c);
}

void gobject_axis_impl::draw_zero_line(graph_draw_context& c) const {
  if (!c.dc || m_zero_line_color == CLR_INVALID) return;
  const int z = g2p(c, 0);
  const RECT& p = c.plot;
  // The width follows the resolution: 1 pixel at 96 dpi, 3 at 300.
  CPen pen(PS_SOLID, c.dpi / 96, m_zero_line_color);
  CPen* old = c.dc->SelectObject(&pen);
  if (m_x && z >= p.left && z <= p.right) {
    c.dc->MoveTo(z, p.top);
    c.dc->LineTo(z, p.bottom);
  } else if (!m_x && z >= p.top && z <= p.bottom) {
    c.dc->MoveTo(p.left, z);
    c.dc->LineTo(p.right, z);
  }
  // The local pen must leave the canvas before it is destroyed at the end of this function.
  c.dc->SelectObject(old);
}

void gobject_axis_impl::draw_x(graph_draw_context& c) {
  const RECT plot = c.plot;
  if (plot.right - plot.left <= 0) return;
  canvas& dc = *c.dc;
  pen_font_guard guard(dc);
  CPen axis_pen;
  make_line_pen(axis_pen, m_axis_line_style, c.dpi);
  guard.pen = dc.SelectObject(&axis_pen);
  m_title_font.font(c.dpi);
  dc.SelectFont(m_guide_font.font(c.dpi));
  // c.x_cursor is both input and output: the axis starts there and leaves it beyond its ticks,
  // labels and title, so the next x axis drawn with this context stacks outside it. It moves down
  // for m_align 0 and up otherwise.
  const int y0 = c.x_cursor;
  int cursor = y0;
  const std::vector<double> ticks = tick_values(c);
  if (m_display_axis) {
    dc.MoveTo(plot.left, y0);
    dc.LineTo(plot.right, y0);
    const int tl = mm(c.dpi, m_tick_length);
    const int y1 = m_align == 0 ? y0 + tl : y0 - tl;
    if (m_display_guide) {
      dc.SetTextColor(m_guide_text_color);
      const SIZE probe = label_probe(dc, c.dpi);
      // Other values leave out marks and labels, yet the cursor below still advances, so the axis
      // keeps the same room.
      if (m_usefulness == 0 || m_usefulness == 1) {
        guide_label_context label{0, probe.cx, probe.cy, m_scale * m_pitch, c.dpi};
        const int esc = m_guide_font.escapement();
        for (std::size_t i = 0; i < ticks.size(); ++i) {
          const int X = g2p(c, ticks[i]);
          if (X < plot.left || X > plot.right) continue;
          const std::u16string text = label_text(ticks[i], i ? ticks[i - 1] : ticks[i], 0, &label);
          ++label.index;
          // An empty text drops the tick mark too, but the index has already counted this tick.
          if (text.empty()) continue;
          dc.MoveTo(X, y0);
          dc.LineTo(X, y1);
          graph_text_block b;
          b.make(dc, text, esc);
          int x, y;
          // Level labels, and rotated ones with m_guide_text_align 0, are centred on the tick by
          // half the block width. Other rotated labels are set from the block's points in P, with
          // separate formulas for the sign of the angle and the side of the axis.
          if (m_guide_text_align == 0 || esc == 0) {
            if (esc >= 0) x = X - b.BW / 2, y = m_align == 0 ? y1 + b.BH + b.P[0].y - b.P[1].y : y1 + b.P[0].y - b.P[1].y;
            else x = X + b.P[1].x - b.BW / 2 - b.P[0].x, y = m_align == 0 ? y1 : y1 - b.BH;
          } else if (esc > 0) {
            if (m_align == 0) x = X + b.P[1].x - (b.P[3].x - b.P[2].x) / 2 - b.P[2].x, y = y1 + b.P[2].y - b.P[1].y;
            else x = X - (b.P[0].x - b.P[1].x) / 2, y = y1 + b.P[0].y - b.P[1].y;
          } else {
            if (m_align == 0) x = X + (b.P[1].x - b.P[0].x) / 2, y = y1;
            else x = X + (b.P[2].x - b.P[3].x) / 2 - b.P[2].x + b.P[1].x, y = y1 + b.P[3].y - b.P[1].y;
          }
          b.draw(dc, x, y);
        }
      }
      cursor = m_align == 0 ? y1 + probe.cy : y1 - probe.cy;
    }
  }
  if (plot.bottom - plot.top > 0 && (m_display_guide_line || m_display_emphasis_guide_line) && m_usefulness != 2) {
    CPen guide_pen, emphasis_pen;
    make_line_pen(guide_pen, m_guide_line_style, c.dpi);
    make_line_pen(emphasis_pen, m_emphasis_line_style, c.dpi);
    guide_label_context label{0, 0, 0, m_scale * m_pitch, c.dpi};
    for (std::size_t i = 0; i < ticks.size(); ++i) {
      const int X = g2p(c, ticks[i]);
      // Strict comparisons here leave the plot's own edges without a guide line, although a tick
      // mark may stand there.
      if (X <= plot.left || X >= plot.right) continue;
      bool emphasis = m_display_emphasis_guide_line;
      if (emphasis && !m_absolute_time && m_guide_text_handler) {
        CKeloString text;
        gobject_axis handle(this);
        // A handler that returns an empty text for a tick turns its emphasised line into an
        // ordinary one, which is then skipped if ordinary guide lines are off.
        if (m_guide_text_handler->get_guide_text(handle, 0, ticks[i], i ? ticks[i - 1] : ticks[i], &label, text) &&
            text.IsEmpty())
          emphasis = false;
      }
      if (!emphasis && !m_display_guide_line) continue;
      dc.SelectObject(emphasis ? &emphasis_pen : &guide_pen);
      dc.MoveTo(X, plot.top);
      dc.LineTo(X, plot.bottom);
    }
    // The guide pens end with this block, so the axis pen is selected again first.
    dc.SelectObject(&axis_pen);
  }
  if (plot.bottom - plot.top > 0 && m_zero_line) draw_zero_line(c);
  if (m_display_axis && m_display_title) {
    dc.SetTextColor(m_title_text_color);
    dc.SelectFont(m_title_font.font(c.dpi));
    graph_text_block b;
    b.make(dc, display_title_text(), m_title_font.escapement());
    const int d = m_align == 0 ? cursor + mm(c.dpi, 1) : cursor - mm(c.dpi, 1);
    // E is the signed title height. From cursor 100 at 96 dpi with a height of 20, growing down
    // gives d 103, centre 113 and end 123; growing up gives 97, 87 and 77.
    const int E = m_align == 0 ? b.BH : -b.BH;
    b.draw(dc, (plot.left + plot.right) / 2 + b.C.x, E / 2 + d - b.C.y);
    cursor = d + E;
  }
  if (m_display_axis) {
    m_axis_area = normalised(plot.left, y0, plot.right, cursor);
    c.x_cursor = cursor;
  } else {
    // A hidden axis leaves c.x_cursor alone and so takes no room from its neighbours.
    m_axis_area = RECT{};
  }
}

void gobject_axis_impl::draw_y(graph_draw_context& c) {
  const RECT plot = c.plot;
  if (plot.bottom - plot.top <= 0) return;
  canvas& dc = *c.dc;
  pen_font_guard guard(dc);
  CPen axis_pen;
  make_line_pen(axis_pen, m_axis_line_style, c.dpi);
  guard.pen = dc.SelectObject(&axis_pen);
  m_title_font.font(c.dpi);
  dc.SelectFont(m_guide_font.font(c.dpi));
  // Works like draw_x turned sideways: c.y_cursor moves left for m_align 0 and right otherwise,
  // and axes drawn one after another stack outwards.
  const int x0 = c.y_cursor;
  int cursor = x0;
  const std::vector<double> ticks = tick_values(c);
  if (m_display_axis) {
    dc.MoveTo(x0, plot.top);
    dc.LineTo(x0, plot.bottom);
    const int tl = mm(c.dpi, m_tick_length);
    const int x1 = m_align == 0 ? x0 - tl : x0 + tl;
    if (m_display_guide) {
      dc.SetTextColor(m_guide_text_color);
      const SIZE probe = label_probe(dc, c.dpi);
      guide_label_context label{0, probe.cx, probe.cy, m_scale * m_pitch, c.dpi};
      const int esc = m_guide_font.escapement();
      for (std::size_t i = 0; i < ticks.size(); ++i) {
        const int Y = g2p(c, ticks[i]);
        if (Y < plot.top || Y > plot.bottom) continue;
        // Unlike on an x axis, value 2 drops just the tick mark and keeps the label; and as the
        // mark is drawn before the text is fetched, an empty text leaves the mark standing.
        if (m_usefulness != 2) {
          dc.MoveTo(x0, Y);
          dc.LineTo(x1, Y);
        }
        const std::u16string text = label_text(ticks[i], i ? ticks[i - 1] : ticks[i], 0, &label);
        ++label.index;
        if (text.empty()) continue;
        graph_text_block b;
        b.make(dc, text, esc);
        b.lines[0].offset = {0, 0};
        int x, y;
        // Centring is vertical here, by half the block height, and the label's near side meets the
        // end of the tick at x1.
        if (m_guide_text_align == 0 || esc == 0) {
          if (esc >= 0) x = m_align == 0 ? x1 - b.BW : x1 + 1, y = Y + b.BH / 2 - b.P[1].y + b.P[0].y;
          else x = m_align == 0 ? x1 + b.P[1].x - b.P[0].x - b.BW : x1 + b.P[1].x - b.P[0].x + 1, y = Y - b.BH / 2;
        } else if (esc > 0) {
          if (m_align == 0) x = x1 - b.BW, y = Y + b.P[2].y - (b.P[2].y - b.P[3].y) / 2 - b.P[1].y;
          else x = x1, y = Y - (b.P[1].y - b.P[0].y) / 2;
        } else {
          if (m_align == 0) x = x1 + b.P[1].x - b.P[0].x - b.BW, y = Y + (b.P[1].y - b.P[0].y) / 2 - b.BH;
          else x = x1 + b.P[1].x - b.P[0].x, y = Y - (b.P[1].y - b.P[0].y) / 2;
        }
        b.draw(dc, x, y);
      }
      cursor = m_align == 0 ? x1 - probe.cx : x1 + probe.cx;
    }
  }
  // Y guide lines need m_usefulness 0, whereas x axes draw theirs for any value but 2. There is no
  // emphasised kind here.
  if (plot.right - plot.left > 0 && m_display_guide_line && m_usefulness == 0) {
    CPen guide_pen;
    make_line_pen(guide_pen, m_guide_line_style, c.dpi);
    dc.SelectObject(&guide_pen);
    for (double v : ticks) {
      const int Y = g2p(c, v);
      if (Y <= plot.top || Y >= plot.bottom) continue;
      dc.MoveTo(plot.left, Y);
      dc.LineTo(plot.right, Y);
    }
    dc.SelectObject(&axis_pen);
  }
  if (plot.right - plot.left > 0 && m_zero_line) draw_zero_line(c);
  if (m_display_axis && m_display_title) {
    dc.SetTextColor(m_title_text_color);
    dc.SelectFont(m_title_font.font(c.dpi));
    graph_text_block b;
    b.make(dc, display_title_text(), m_title_font.escapement());
    const int e = m_align == 0 ? cursor - mm(c.dpi, 1) : cursor + mm(c.dpi, 1);
    // The signed block width plays the part that the height has on x axes: the title is centred at
    // e + E / 2 and the cursor ends at e + E.
    const int E = m_align == 0 ? -b.BW : b.BW;
    b.draw(dc, E / 2 + b.C.x + e, (plot.top + plot.bottom) / 2 - b.C.y);
    cursor = e + E;
  }
  if (m_display_axis) {
    m_axis_area = normalised(x0, plot.top, cursor, plot.bottom);
    c.y_cursor = cursor;
  } else {
    // The empty area makes hit_test fail for a hidden axis, and c.y_cursor stays where it was.
    m_axis_area = RECT{};
  }
}

}  // namespace Kelo
