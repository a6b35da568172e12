#pragma once
// Kelo::CKeloFlexGridContainer: what a flex grid shows. It owns the cell
// container (shared with its copies; the last one deletes it), the default
// cell shared by every position not written since the last resize, the
// default format and ruled-line set, and the sets of formats and ruled-line
// sets in use: cells share equal formats and equal ruled-line sets, a change
// gives a cell a changed copy (or the equal one already in use), and an
// object nobody uses any more leaves its set.
#include <memory>
#include <set>

#include "ui/keloview_export.h"
#include "ui/property/flex_grid_cells.h"
#include "ui/property/flex_grid_types.h"

namespace kwin {
class CImageList;
}

namespace Kelo {

class KELOVIEW_API CKeloFlexGridContainer {
 public:
  using cell_ptr = intrusive_ptr<CKeloFlexGridCell>;
  using row_header_ptr = intrusive_ptr<CKeloFlexGridRowHeader>;
  using col_header_ptr = intrusive_ptr<CKeloFlexGridColHeader>;
  using format_ptr = intrusive_ptr<CKeloFlexGridCellFormat>;
  using lines_ptr = intrusive_ptr<CKeloFlexGridCellRuledLine>;

  // Null cells: a container of its own. The default format takes the
  // system's window text and window colours as they are now.
  CKeloFlexGridContainer(CKeloFlexGridCtrl* ctrl, KeloFlexGridCells* cells);
  CKeloFlexGridContainer(const CKeloFlexGridContainer& other);
  CKeloFlexGridContainer& operator=(const CKeloFlexGridContainer& other);
  ~CKeloFlexGridContainer();

  KeloFlexGridConfig& config() { return m_config; }
  const KeloFlexGridConfig& config() const { return m_config; }
  KeloFlexGridCells* cells() const { return m_shared->cells; }
  CKeloFlexGridCtrl* ctrl() const { return m_shared->ctrl; }
  KeloFlexGridShared* shared() const { return m_shared.get(); }
  const format_ptr& default_format() const { return m_defaultFormat; }
  const lines_ptr& default_lines() const { return m_defaultLines; }
  const cell_ptr& default_cell() const { return m_defaultCell; }
  kwin::CImageList* image_list() const { return m_images; }
  void set_image_list(kwin::CImageList* list) { m_images = list; }
  std::size_t format_count() const { return m_formats.size(); }
  std::size_t lines_count() const { return m_lineSets.size(); }

  // The cell container's clear and the format set emptied.
  void clear();
  void clear_formats() { m_formats.clear(); }
  // Negative counts and grids beyond a hundred million cells are ignored.
  void resize(int rows, int cols);
  bool valid(const KeloFlexGridPos& pos) const;
  // The cell pointer at a valid position, given a cell of its own first.
  cell_ptr& renew_cell(const KeloFlexGridPos& pos) { return renew_cell(pos.row, pos.col); }
  cell_ptr& renew_cell(int row, int col);

  // False when any cell of the range belongs to a merged block (or a corner
  // lies outside the grid); a reversed range covers nothing and is true.
  bool union_cells(const KeloFlexGridRange& range);
  // Frees every block met in the range; true when one was found.
  bool release_union_cells(const KeloFlexGridRange& range);

  // Each returns whether anything changed; false outside the grid.
  bool set_back_color(const KeloFlexGridPos& pos, const color_3<unsigned char>& color);
  bool set_fore_color(const KeloFlexGridPos& pos, const color_3<unsigned char>& color);
  bool set_align(const KeloFlexGridPos& pos, int align);
  bool set_font(const KeloFlexGridPos& pos, const shape_font_style& font);
  bool set_string(const KeloFlexGridPos& pos, const CKeloString& text);
  bool set_image(const KeloFlexGridPos& pos, int image);
  bool set_lines(const KeloFlexGridPos& pos, int flags);

  KeloFlexGridPos clamp(KeloFlexGridPos pos) const;
  // Asks the control to redraw (nothing without one).
  void refresh() const;

 private:
  struct format_less {
    bool operator()(const format_ptr& a, const format_ptr& b) const { return *a < *b; }
  };
  struct lines_less {
    bool operator()(const lines_ptr& a, const lines_ptr& b) const { return *a < *b; }
  };
  template <class Change>
  bool change_format(const KeloFlexGridPos& pos, Change change);

  KeloFlexGridConfig m_config;
  std::shared_ptr<KeloFlexGridShared> m_shared;
  cell_ptr m_defaultCell;
  format_ptr m_defaultFormat;
  lines_ptr m_defaultLines;
  std::set<format_ptr, format_less> m_formats;
  std::set<lines_ptr, lines_less> m_lineSets;
  kwin::CImageList* m_images = nullptr;
};

}  // namespace Kelo
