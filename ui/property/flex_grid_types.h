#pragma once
// Plain values of the flex grid: cell positions, ranges and selections, the
// alignment and ruled-line flags, the font style cells carry, the grid's
// settings and the hit-test and notification records.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/ui/system_metrics.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Zero-based; -1 stands for the header (a column header has row -1, a row
// header col -1, the corner both).
struct KeloFlexGridPos {
  int row = 0;
  int col = 0;
  KeloFlexGridPos() = default;
  KeloFlexGridPos(int r, int c) : row(r), col(c) {}
  friend bool operator==(const KeloFlexGridPos&, const KeloFlexGridPos&) = default;
};

// Two corners, not normalised unless said; the first corner of a selection
// range is its anchor.
struct KeloFlexGridRange {
  int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
  KeloFlexGridRange() = default;
  KeloFlexGridRange(int row, int col) : r1(row), c1(col), r2(row), c2(col) {}
  KeloFlexGridRange(int a, int b, int c, int d) : r1(a), c1(b), r2(c), c2(d) {}
  explicit KeloFlexGridRange(const KeloFlexGridPos& p) : KeloFlexGridRange(p.row, p.col) {}
  KeloFlexGridRange(const KeloFlexGridPos& a, const KeloFlexGridPos& b) : r1(a.row), c1(a.col), r2(b.row), c2(b.col) {}
  friend bool operator==(const KeloFlexGridRange&, const KeloFlexGridRange&) = default;

  KeloFlexGridPos first() const { return {r1, c1}; }
  KeloFlexGridPos second() const { return {r2, c2}; }
  // These two need a normalised range.
  bool contains(const KeloFlexGridPos& p) const { return r1 <= p.row && p.row <= r2 && c1 <= p.col && p.col <= c2; }
  bool contains(const KeloFlexGridRange& r) const { return contains(r.first()) && contains(r.second()); }
  bool contains_row(int row) const { return r1 <= row && row <= r2; }
  bool contains_col(int col) const { return c1 <= col && col <= c2; }
  KeloFlexGridRange& normalize() {
    if (r1 > r2) std::swap(r1, r2);
    if (c1 > c2) std::swap(c1, c2);
    return *this;
  }
  KeloFlexGridRange normalized() const {
    KeloFlexGridRange r = *this;
    return r.normalize();
  }
  // Right for unnormalised ranges too; 64-bit so that no corner overflows it.
  std::int64_t cells() const {
    return (std::llabs(std::int64_t(c2) - c1) + 1) * (std::llabs(std::int64_t(r2) - r1) + 1);
  }
  // One less than the number of columns (rows) covered.
  int width() const { return std::abs(c1 - c2); }
  int height() const { return std::abs(r1 - r2); }
  // The intersection of two normalised ranges.
  KeloFlexGridRange operator&(const KeloFlexGridRange& o) const {
    return {r1 > o.r1 ? r1 : o.r1, c1 > o.c1 ? c1 : o.c1, r2 < o.r2 ? r2 : o.r2, c2 < o.c2 ? c2 : o.c2};
  }
};

// pos is the focus cell, range the selected block.
struct KeloFlexGridSelection {
  KeloFlexGridPos pos;
  KeloFlexGridRange range;
  friend bool operator==(const KeloFlexGridSelection&, const KeloFlexGridSelection&) = default;
};

// Edges of a cell drawn as ruled lines; any combination.
enum KeloFlexGridRuledLine : int {
  KFGRL_NONE = 0,
  KFGRL_TOP = 1,
  KFGRL_LEFT = 2,
  KFGRL_BOTTOM = 4,
  KFGRL_RIGHT = 8,
};

// Horizontal part in the low three bits, then the vertical part, then the
// ellipsis flag.
enum KeloFlexGridAlign : int {
  KFGA_LEFT = 1,
  KFGA_CENTER = 2,
  KFGA_RIGHT = 4,
  KFGA_TOP = 8,
  KFGA_MIDDLE = 0x10,
  KFGA_BOTTOM = 0x20,
  KFGA_ELLIPSIS = 0x40,
};

// A face name and one packed attribute word: bits 0-11 the size in tenths
// of a point, 12-16 the weight / 100, 17 italic, 18-30 ten times the
// escapement, 31 underline.
struct KELOVIEW_API shape_font_style {
  static constexpr std::uint32_t default_attributes = 0x405A;  // 9 points, weight 400
  char16_t face[32] = {};
  std::uint32_t attributes = default_attributes;

  // The process-wide UI face and the default attributes.
  static shape_font_style ui_default();
  void set_face(const char16_t* name);  // at most 31 characters
  int size_tenths() const { return int(attributes & 0xFFF); }
  int weight() const { return int((attributes >> 12) & 0x1F) * 100; }
  bool italic() const { return (attributes >> 17) & 1; }
  int escapement_field() const { return int((attributes >> 18) & 0x1FFF); }
  bool underline() const { return (attributes >> 31) & 1; }
  // Equal attribute words and faces equal without regard to case.
  bool same_as(const shape_font_style& o) const;
};

// Compares face names without regard to (ASCII) case: <0, 0, >0.
KELOVIEW_API int compare_face_names(const char16_t* a, const char16_t* b);

// The logical font of a style for a device with the given vertical pixels
// per inch: height = points * dpi / 72 truncated, weight, italic,
// underline, escapement / 10 and the UI character set.
KELOVIEW_API kwin::LOGFONTW flex_grid_logfont(const shape_font_style& style, int dpiY);

// A size in points as pixels: times 96/72, truncated toward zero. Sizes
// below zero (and ones that are not numbers) count as no pixels; huge ones
// stop at a bound far beyond any screen.
inline int flex_grid_pixels(float points) {
  const double px = double(points) * 1.3333333333333333;
  if (!(px > 0)) return 0;
  if (px > 1e8) return 100000000;
  return static_cast<int>(px);
}

// The control's settings (the first member of the container).
struct KeloFlexGridConfig {
  bool header_visible = false;
  bool grid_lines = false;
  float header_width = 0;   // points
  float header_height = 0;  // points
  bool virtual_mode = false;
  int header_style = 0;     // 0 flat, 1 raised, other: fill only
  int selection_mode = 0;   // 0 blocks, 1 single cell, 2/3 rows, 4 none, 5 columns
  int cursor_style = 0;     // 0, 1 (thick with handle), 2 (always thin)
};

struct KeloFlexGridHittestInfo {
  enum : int { corner = 0, row_header = 1, col_header = 2, cell = 3, col_edge = 4, drag_handle = 5 };
  int code = -1;
  KeloFlexGridPos pos;
};

// Notification codes sent to the parent.
constexpr kwin::UINT KFGN_SELCHANGING = static_cast<kwin::UINT>(-20000);
constexpr kwin::UINT KFGN_SELCHANGED = static_cast<kwin::UINT>(-20001);

struct KeloFlexGridNotify {
  kwin::NMHDR hdr;
  KeloFlexGridSelection old_selection;
  KeloFlexGridSelection new_selection;
};

}  // namespace Kelo
