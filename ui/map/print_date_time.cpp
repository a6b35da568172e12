/*
 * Measures and paints a centred column holding an optional clock time with its date, followed by
 * text lines. The measuring step stores the rectangle and the clock's extent in the object and
 * hands the caller a pointer to that rectangle to move; painting then reads both, so measuring has
 * to come first. Both steps do nothing when there is neither a time nor a line.
 */
#include "ui/map/print_date_time.h"

#include <algorithm>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/process_utils.h"
#include "ui/controls/print_layout.h"

namespace Kelo {

namespace {

kwin::SIZE extent_in(kwin::canvas& dc, const CKeloPrintLayout& layout, double points, const char16_t* text) {
  kwin::CFont font;
  layout.CreatePointFont(font, points, true, true);
  kwin::CFont* previous = dc.SelectObject(&font);
  const kwin::SIZE size = dc.GetTextExtent(std::u16string(text));
  // The local font must not stay selected in the device context when it is destroyed on return.
  if (previous) dc.SelectObject(previous);
  return size;
}

std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

}  // namespace

CKeloPrintDateTime::CKeloPrintDateTime(const CKeloString& text) {
  std::vector<CKeloString> pieces;
  // Unescaping comes before the split so that escaped line breaks become real ones.
  split(Unescape(text).GetString(), u'\n', pieces);
  for (const CKeloString& line : pieces)
    if (!line.IsEmpty()) m_lines.push_back(line);
}

rect2i* CKeloPrintDateTime::GetPrintRect(kwin::canvas& dc, const CKeloPrintLayout& layout) {
  if (!has_time() && m_lines.empty()) return nullptr;
  // Fixed sample texts make the size independent of the time that is printed.
  const kwin::SIZE clock = extent_in(dc, layout, time_font_size, u"00:00");
  m_time_extent = {clock.cx, clock.cy};
  const int date_height = extent_in(dc, layout, date_font_size, u"0000-00-00").cy;
  int height = 0;
  // With a clock 100 high, a date 40 high and two lines, the block is 100 + 40 + 2 * 40 = 220
  // high.
  if (has_time()) height = clock.cy + date_height;
  height += date_height * int(m_lines.size());
  // The width is the clock's even without a time. Each call puts the rectangle back at the origin,
  // so the caller has to move it again.
  m_rect = {0, 0, clock.cx, height};
  return &m_rect;
}

void CKeloPrintDateTime::Paint(kwin::canvas& dc, const CKeloPrintLayout& layout) const {
  if (!has_time() && m_lines.empty()) return;
  const int w = std::min(m_rect.right - m_rect.left, m_time_extent.cx);
  int y = m_rect.top;
  if (has_time()) {
    const dt local = m_time.localtime();
    CKeloString clock, date;
    clock.Format(u"%02d:%02d", int(local.hour), int(local.minute));
    date.Format(u"%04d-%02d-%02d", int(local.year), int(local.month), int(local.day));
    y += draw_line(dc, layout, time_font_size, clock, y, w);
    y += draw_line(dc, layout, date_font_size, date, y, w);
  }
  for (const CKeloString& line : m_lines) y += draw_line(dc, layout, date_font_size, line, y, w);
}

int CKeloPrintDateTime::draw_line(kwin::canvas& dc, const CKeloPrintLayout& layout, double points,
                                  const CKeloString& text, int y, int w) const {
  kwin::CFont font;
  layout.CreatePointFitFont(dc, font, points, text, w, true, true);
  kwin::CFont* previous = dc.SelectObject(&font);
  const std::u16string s = u16(text);
  const kwin::SIZE size = dc.GetTextExtent(s);
  // A text 120 wide in a column of 200 starts 40 to the right of the left edge; without a width it
  // starts at the edge itself.
  const int x = m_rect.left + (w > 0 ? (w - size.cx) / 2 : 0);
  dc.ExtTextOut(x, y, kwin::ETO_OPAQUE, nullptr, s);
  if (previous) dc.SelectObject(previous);
  return size.cy;
}

}  // namespace Kelo
