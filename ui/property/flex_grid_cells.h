#pragma once
// The counted objects of the flex grid: row and column headers, merged
// blocks, ruled-line sets, formats and cells, and the two-dimensional cell
// container interface with its implementation (rows of cell pointers plus
// one header per row and column index).
#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"
#include "ui/property/flex_grid_types.h"

namespace kwin {
class canvas;
}

namespace Kelo {

class CKeloFlexGridContainer;
class CKeloFlexGridCtrl;
class CKeloFlexGridCell;
class CKeloFlexGridRowHeader;
class CKeloFlexGridColHeader;

template <class CellPtr, class RowHeaderPtr, class ColHeaderPtr>
class matrix_container0;

// Marks the control's picture stale and repaints it (the control's side of
// a redraw request made by the data).
KELOVIEW_API void flex_grid_request_redraw(CKeloFlexGridCtrl* ctrl);

using KeloFlexGridCells = matrix_container0<intrusive_ptr<CKeloFlexGridCell>, intrusive_ptr<CKeloFlexGridRowHeader>,
                                            intrusive_ptr<CKeloFlexGridColHeader>>;

// What a container and its copies share: the control and the cell
// container. Grid objects refer to this record rather than to one
// container, so a cell made through a copy stays valid when the container
// that made it is gone.
struct KeloFlexGridShared {
  CKeloFlexGridCtrl* ctrl = nullptr;
  KeloFlexGridCells* cells = nullptr;
  ~KeloFlexGridShared();
};

// Every grid object: the count, and the grid it belongs to (none for
// formats, ruled-line sets and merged blocks).
class KELOVIEW_API CKeloFlexGridObj : public reference_counter_impl<CKeloFlexGridObj> {
 public:
  explicit CKeloFlexGridObj(CKeloFlexGridContainer* owner = nullptr);
  virtual ~CKeloFlexGridObj();
  int ref_count() const { return get_ref_count(); }
  // Asks the owning control to redraw.
  void refresh() const;
  KeloFlexGridCells* cells() const { return m_owner ? m_owner->cells : nullptr; }
  CKeloFlexGridCtrl* ctrl() const { return m_owner ? m_owner->ctrl : nullptr; }

 protected:
  KeloFlexGridShared* m_owner;
};

class KELOVIEW_API CCKeloFlexGridHeaderBase : public CKeloFlexGridObj {
 public:
  CCKeloFlexGridHeaderBase(CKeloFlexGridContainer* owner, float size) : CKeloFlexGridObj(owner), m_size(size) {}
  // Stores a different size and requests a redraw.
  void set_size(float value);
  float size() const { return m_size; }
  int pixels() const { return flex_grid_pixels(m_size); }
  // Points from the first scrollable row (column); rewritten by the layout.
  float& position() { return m_position; }
  float position() const { return m_position; }

 private:
  float m_size;
  float m_position = 0;
};

class KELOVIEW_API CKeloFlexGridRowHeader : public CCKeloFlexGridHeaderBase {
 public:
  static constexpr float default_height = 13.5f;
  explicit CKeloFlexGridRowHeader(CKeloFlexGridContainer* owner, float size = default_height)
      : CCKeloFlexGridHeaderBase(owner, size) {}
  void set_height(float value) { set_size(value); }
};

class KELOVIEW_API CKeloFlexGridColHeader : public CCKeloFlexGridHeaderBase {
 public:
  static constexpr float default_width = 54.0f;
  explicit CKeloFlexGridColHeader(CKeloFlexGridContainer* owner, float size = default_width)
      : CCKeloFlexGridHeaderBase(owner, size) {}
  void set_width(float value) { set_size(value); }
};

// A merged block: every covered cell holds one of these with the same range.
class KELOVIEW_API CKeloFlexGridCellUnion : public CKeloFlexGridObj {
 public:
  explicit CKeloFlexGridCellUnion(const KeloFlexGridRange& r) : range(r) {}
  KeloFlexGridRange range;
};

class KELOVIEW_API CKeloFlexGridCellRuledLine : public CKeloFlexGridObj {
 public:
  CKeloFlexGridCellRuledLine() = default;
  CKeloFlexGridCellRuledLine(const CKeloFlexGridCellRuledLine& o) : CKeloFlexGridObj(nullptr), flags(o.flags) {}
  bool operator<(const CKeloFlexGridCellRuledLine& o) const { return flags < o.flags; }
  int flags = 0;
};

class KELOVIEW_API CKeloFlexGridCellFormat : public CKeloFlexGridObj {
 public:
  // The UI face at 9 points, alignment 9, black on white.
  CKeloFlexGridCellFormat();
  // Copies font, alignment and colours; no count, no container.
  CKeloFlexGridCellFormat(const CKeloFlexGridCellFormat& o);
  // Alignment, text colour, back colour (as r + g * 256 + b * 65536), the
  // attribute word, then the face without regard to case.
  bool operator<(const CKeloFlexGridCellFormat& o) const;

  shape_font_style font;
  int align = KFGA_LEFT | KFGA_TOP;
  color_3<unsigned char> text{0, 0, 0};
  color_3<unsigned char> back{255, 255, 255};
};

// What a cell is drawn with: the surface, and the first row and column of
// the region being drawn.
struct KeloFlexGridDrawContext {
  kwin::canvas* dc = nullptr;
  int first_row = 0;
  int first_col = 0;
};

class KELOVIEW_API CKeloFlexGridCell : public CKeloFlexGridObj {
 public:
  using draw_func_t = void (CKeloFlexGridCell::*)(KeloFlexGridDrawContext& ctx, const kwin::POINT& at,
                                                   const KeloFlexGridPos& pos) const;

  CKeloFlexGridCell(CKeloFlexGridContainer* owner, const intrusive_ptr<CKeloFlexGridCellFormat>& format,
                    const intrusive_ptr<CKeloFlexGridCellRuledLine>& lines)
      : CKeloFlexGridObj(owner), m_format(format), m_lines(lines) {}
  ~CKeloFlexGridCell() override;

  // False when the text is the same (case counts); else stores it and
  // requests a redraw.
  virtual bool set_string(const CKeloString& text);
  virtual const CKeloString& get_string() const { return m_text; }

  bool set_image(int image);
  int image() const { return m_image; }
  intrusive_ptr<CKeloFlexGridCellUnion> union_info() const { return m_union; }
  bool is_union() const { return m_union.get() != nullptr; }
  intrusive_ptr<CKeloFlexGridCellRuledLine>& lines() { return m_lines; }
  const intrusive_ptr<CKeloFlexGridCellRuledLine>& lines() const { return m_lines; }
  intrusive_ptr<CKeloFlexGridCellFormat>& format() { return m_format; }
  const intrusive_ptr<CKeloFlexGridCellFormat>& format() const { return m_format; }
  void union_cell(const KeloFlexGridRange& range) { m_union = new CKeloFlexGridCellUnion(range); }
  void release_union_cell() { m_union = nullptr; }

  // The screen point of the merged block's first corner when the cell at
  // pos is drawn with its top-left at point.
  kwin::POINT union_top_left_pos(const KeloFlexGridPos& pos, const kwin::POINT& point) const;
  // Pixel size from pos (null: the block's first corner) to the block's
  // second corner inclusive.
  kwin::SIZE union_bottom_right_size(const KeloFlexGridPos* pos) const;

  // Drawing (the control's painting): a plain cell or a merged block at its
  // first visible cell in the region.
  void draw(KeloFlexGridDrawContext& ctx, const kwin::POINT& at, const KeloFlexGridPos& pos) const;
  void draw_v(KeloFlexGridDrawContext& ctx, const kwin::POINT& at, const KeloFlexGridPos& pos) const;
  void draw_lines(KeloFlexGridDrawContext& ctx, const kwin::POINT& at, const KeloFlexGridPos& pos) const;
  void draw_selected(KeloFlexGridDrawContext& ctx, const kwin::POINT& at, const KeloFlexGridPos& pos) const;

 private:
  intrusive_ptr<CKeloFlexGridCellUnion> m_union;
  intrusive_ptr<CKeloFlexGridCellFormat> m_format;
  intrusive_ptr<CKeloFlexGridCellRuledLine> m_lines;
  CKeloString m_text;
  int m_image = -1;
};

// The cell container interface; a derived class that leaves an operation
// out gets the default shown.
template <class CellPtr, class RowHeaderPtr, class ColHeaderPtr>
class matrix_container0 {
 public:
  virtual ~matrix_container0() = default;
  virtual int row_size() const = 0;
  virtual int col_size() const = 0;
  virtual void clear() {}
  virtual bool exists(int, int) const { return false; }
  virtual void assign(int, int, const CellPtr&, const RowHeaderPtr&, const ColHeaderPtr&) {}
  virtual void erase_row(int) {}
  virtual void push_back_row(const CellPtr&) {}
  virtual void erase_col(int) {}
  virtual void push_back_col(const CellPtr&) {}
  virtual void insert_col(int, const CellPtr&) {}
  virtual CellPtr& at(int row, int col) = 0;
  virtual const CellPtr& at(int row, int col) const = 0;
  virtual RowHeaderPtr& row_header(int row, const RowHeaderPtr& def) = 0;
  virtual const RowHeaderPtr& row_header(int row) const = 0;
  virtual ColHeaderPtr& col_header(int col, const ColHeaderPtr& def) = 0;
  virtual const ColHeaderPtr& col_header(int col) const = 0;
};

// Rows of cell pointers and one header per row and column index.
template <class CellPtr, class RowHeaderPtr, class ColHeaderPtr>
class matrix_container_1 : public matrix_container0<CellPtr, RowHeaderPtr, ColHeaderPtr> {
 public:
  int row_size() const override { return m_rowCount; }
  int col_size() const override { return m_colCount; }
  void clear() override {
    m_rowCount = m_colCount = 0;
    m_rows.clear();
    m_rowHeaders.clear();
    m_colHeaders.clear();
  }
  // A negative index is not refused by the classic form; here it is.
  bool exists(int row, int col) const override {
    return row >= 0 && col >= 0 && std::size_t(row) < m_rows.size() && std::size_t(col) < m_rows[row].size();
  }
  // A negative count counts as none.
  void assign(int rows, int cols, const CellPtr& cell, const RowHeaderPtr& rh, const ColHeaderPtr& ch) override {
    rows = rows < 0 ? 0 : rows;
    cols = cols < 0 ? 0 : cols;
    m_rows.assign(std::size_t(rows), std::vector<CellPtr>(std::size_t(cols), cell));
    m_rowHeaders.clear();
    m_colHeaders.clear();
    for (int r = 0; r < rows; ++r) m_rowHeaders.emplace_hint(m_rowHeaders.end(), r, rh);
    for (int c = 0; c < cols; ++c) m_colHeaders.emplace_hint(m_colHeaders.end(), c, ch);
    m_rowCount = rows;
    m_colCount = cols;
  }
  void erase_row(int row) override {
    if (row < 0 || row >= m_rowCount) return;
    if (std::size_t(row) < m_rows.size()) m_rows.erase(m_rows.begin() + row);
    shift_down(m_rowHeaders, row);
    --m_rowCount;
  }
  void push_back_row(const CellPtr& cell) override {
    m_rows.emplace_back(std::size_t(m_colCount), cell);
    m_rowHeaders.emplace(m_rowCount, RowHeaderPtr());
    ++m_rowCount;
  }
  void erase_col(int col) override {
    if (col < 0 || col >= m_colCount) return;
    for (auto& r : m_rows)
      if (std::size_t(col) < r.size()) r.erase(r.begin() + col);
    shift_down(m_colHeaders, col);
    --m_colCount;
  }
  void push_back_col(const CellPtr& cell) override {
    for (auto& r : m_rows) r.push_back(cell);
    ++m_colCount;
  }
  void insert_col(int col, const CellPtr& cell) override {
    if (col < 0 || col > m_colCount) return;
    for (auto& r : m_rows) r.insert(r.begin() + std::min<std::size_t>(std::size_t(col), r.size()), cell);
    std::map<int, ColHeaderPtr> moved;
    for (auto& [k, v] : m_colHeaders) moved.emplace(k >= col ? k + 1 : k, v);
    m_colHeaders.swap(moved);
    ++m_colCount;
  }
  CellPtr& at(int row, int col) override { return m_rows[std::size_t(row)][std::size_t(col)]; }
  const CellPtr& at(int row, int col) const override { return m_rows[std::size_t(row)][std::size_t(col)]; }
  RowHeaderPtr& row_header(int row, const RowHeaderPtr& def) override {
    return m_rowHeaders.try_emplace(row, def).first->second;
  }
  const RowHeaderPtr& row_header(int row) const override { return lookup(m_rowHeaders, row); }
  ColHeaderPtr& col_header(int col, const ColHeaderPtr& def) override {
    return m_colHeaders.try_emplace(col, def).first->second;
  }
  const ColHeaderPtr& col_header(int col) const override { return lookup(m_colHeaders, col); }

 private:
  template <class P>
  static void shift_down(std::map<int, P>& headers, int from) {
    std::map<int, P> moved;
    for (auto& [k, v] : headers) {
      if (k == from) continue;
      moved.emplace(k > from ? k - 1 : k, v);
    }
    headers.swap(moved);
  }
  template <class P>
  static const P& lookup(const std::map<int, P>& headers, int index) {
    static const P none;
    const auto it = headers.find(index);
    return it == headers.end() ? none : it->second;
  }

  std::vector<std::vector<CellPtr>> m_rows;
  std::map<int, RowHeaderPtr> m_rowHeaders;
  std::map<int, ColHeaderPtr> m_colHeaders;
  int m_rowCount = 0;
  int m_colCount = 0;
};

using KeloFlexGridCellsImpl = matrix_container_1<intrusive_ptr<CKeloFlexGridCell>, intrusive_ptr<CKeloFlexGridRowHeader>,
                                                 intrusive_ptr<CKeloFlexGridColHeader>>;

}  // namespace Kelo
