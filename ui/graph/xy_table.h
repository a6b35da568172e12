#pragma once
// The X-Y table behind the table input dialog: the caller's description of
// the table, reading number texts, keeping rows in x order, the CSV import
// and export, and the axis ranges of the preview graph.
#include <cstddef>
#include <string>
#include <vector>

#include "kernel/foundation/csv_file.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/value_types.h"
#include "ui/graph/graph_objects.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloGenericXYInputInfo {
 public:
  enum GraphStyle { style_line = 0, style_bars = 1 };
  virtual ~CKeloGenericXYInputInfo();

  virtual const char16_t* Caption() = 0;
  virtual const char16_t* XAxisTitle() = 0;
  virtual const char16_t* YAxisTitle() = 0;
  virtual const char16_t* XColumnHeader() = 0;
  virtual const char16_t* YColumnHeader() = 0;
  virtual bool ParseX(const CKeloString& text, double& value) = 0;
  virtual bool ParseY(const CKeloString& text, double& value) = 0;
  virtual std::size_t GetCount() = 0;
  virtual const char16_t* GetXText(std::size_t i, CKeloString& buffer) = 0;
  virtual const char16_t* GetYText(std::size_t i, CKeloString& buffer) = 0;
  virtual void SetValues(const point_2<double>* pairs, std::size_t count) = 0;
  virtual void Reserved() {}
  virtual double GetScrollWidth() = 0;
  virtual double GetScrollPitch() = 0;
  virtual int XPrecision() { return 0; }
  virtual int YPrecision() { return 0; }
  virtual int XPrecisionExt(const point_2<double>*, std::size_t) { return XPrecision(); }
  virtual std::size_t RequiredCount() { return 0; }
  virtual GraphStyle GetGraphStyle() { return style_line; }
  virtual const char16_t* GuidanceText() { return u""; }
  virtual const graph_range* GetFixedRange() { return nullptr; }
  virtual bool CheckValues(const point_2<double>*, std::size_t) { return true; }
  virtual bool IsTransposed() { return false; }
};

// ParseX and ParseY, refusing what is not a finite number: a NaN would
// break the x order and the duplicate check.
KELOVIEW_API bool xy_parse_x(CKeloGenericXYInputInfo& info, const CKeloString& text, double& value);
KELOVIEW_API bool xy_parse_y(CKeloGenericXYInputInfo& info, const CKeloString& text, double& value);

// One grid row: the two cell texts as the grid holds them.
struct xy_row {
  CKeloString x, y;
};

// The graph points of the rows: both cells read as numbers (blank rows and
// unreadable ones are left out), as (y, x) when the table is transposed.
KELOVIEW_API std::vector<point_2<double>> xy_graph_points(const std::vector<xy_row>& rows, bool transposed);

// The first row with exactly one empty cell (after trimming), as row and
// column; accepting the table stops there. Rows with both cells empty are
// ignored.
struct xy_cell {
  int row = -1, column = -1;
};
KELOVIEW_API xy_cell xy_half_filled_cell(const std::vector<xy_row>& rows);

// Where an edited x goes: -1 when another row holds the same x already,
// else the index of the row with the largest x below it (-1 for none is
// told apart by `duplicate`).
struct xy_place {
  bool duplicate = false;
  int after = -1;
};
KELOVIEW_API xy_place xy_place_for(CKeloGenericXYInputInfo& info, const std::vector<xy_row>& rows, int edited,
                                   double x);
// Whether a row may be deleted from a grid of row_count rows (the last of
// them the empty row kept for new input).
KELOVIEW_API bool xy_delete_allowed(std::size_t row_count, std::size_t required);

// Reads a two-column CSV: a first record that does not read is a header and
// is skipped; blank lines are skipped. False (pairs untouched) on any other
// bad record, an empty table, too few pairs or a repeated x.
KELOVIEW_API bool xy_import_records(CKeloGenericXYInputInfo& info, csv_file_reader& reader,
                                    std::vector<point_2<double>>& pairs);
KELOVIEW_API bool xy_import_csv(CKeloGenericXYInputInfo& info, const char16_t* path,
                                std::vector<point_2<double>>& pairs);
// Writes the stored pairs in the content code page through a temporary
// file, so a failed write leaves an existing file as it was.
KELOVIEW_API bool xy_export_csv(CKeloGenericXYInputInfo& info, const char16_t* path);

// The y axis over the points (or the fixed range, or (0, 10, 2) with none).
KELOVIEW_API graph_range xy_y_range(const std::vector<point_2<double>>& points, const graph_range* fixed);
// The x axis showing all points; for bars the range holds one more step.
KELOVIEW_API graph_range xy_x_range(const std::vector<point_2<double>>& points, bool bars);
// The bar width: 4/5 of the closest x spacing when that is below the pitch.
KELOVIEW_API double xy_bar_width(const std::vector<point_2<double>>& points, double pitch);

}  // namespace Kelo
