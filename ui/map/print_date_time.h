#pragma once
// A block printed on a page: a clock time, its date and free text lines,
// centred in one column, sized and painted with a print layout's fonts.
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/value_types.h"
#include "platform/ui/canvas.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPrintLayout;

class KELOVIEW_API CKeloPrintDateTime {
 public:
  static constexpr std::int64_t no_time = -1;

  // The lines of an escaped text ("\n" breaks lines); empty lines are dropped.
  explicit CKeloPrintDateTime(const CKeloString& text = CKeloString());

  void SetTime(systime time) { m_time = time; }
  bool has_time() const { return m_time.value() != no_time; }
  const std::vector<CKeloString>& lines() const { return m_lines; }

  // The block's size at (0, 0), or null when there is neither a time nor a
  // line. The caller moves the rectangle where the block goes.
  rect2i* GetPrintRect(kwin::canvas& dc, const CKeloPrintLayout& layout);
  void Paint(kwin::canvas& dc, const CKeloPrintLayout& layout) const;

  int time_font_size = 48;
  int date_font_size = 20;

 private:
  // One line centred in the width w at y; returns the text height.
  int draw_line(kwin::canvas& dc, const CKeloPrintLayout& layout, double points, const CKeloString& text, int y,
                int w) const;

  systime m_time{no_time};
  rect2i m_rect{0, 0, 0, 0};
  size2i m_time_extent{0, 0};
  std::vector<CKeloString> m_lines;
};

}  // namespace Kelo
