#pragma once
// Point data: a cloud of coloured 3-D points read from a text file of
// comma-separated numbers. Which columns hold the position, the elevation
// and the colour, and the coordinate system of the position, come from the
// companion settings file ".def" beside it, from an earlier choice of the
// same import, or from the import dialog.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "draw/gls_drawables.h"
#include "kernel/data/view3d.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/coordinate_system.h"
#include "kernel/geo/latlon.h"
#include "ui/graph/shape_item.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloFrameProgress;
class CKeloTreeItem;

class KELOVIEW_API LPData : public CKeloShapeItemImpl {
 public:
  // Columns (from 0) of a line's numbers and the system of the position.
  struct KELOVIEW_API Conf {
    CoordinateSystem cs;
    // 0 latitude or easting, 1 longitude or northing, 2 elevation, 3-5 red,
    // green, blue (all -1: coloured by elevation).
    int indices[6] = {-1, -1, -1, -1, -1, -1};

    explicit operator bool() const;
  };

  // The choices carried across the files of one import.
  class KELOVIEW_API CLoadState {
   public:
    void set(const Conf& conf) { m_conf = conf; }
    bool get(Conf& conf) const {
      if (!m_conf) return false;
      conf = m_conf;
      return true;
    }
    bool is_first() const { return m_flags & first; }
    void clear_first() { m_flags &= ~first; }
    void set_last() { m_flags |= last; }
    bool is_last() const { return m_flags & last; }
    void canceled() { m_flags |= cancel; }
    bool is_canceled() const { return m_flags & cancel; }

   private:
    enum : int { first = 1, last = 2, cancel = 4 };
    int m_flags = first;
    Conf m_conf;
  };

  struct point {
    latlonalt position;  // radians (GRS80), altitude = the elevation as read
    color_4<unsigned char> color;
  };

  // What the import dialog is given and gives back. Results: 100 import
  // all, 1 OK, 101 cancel all, anything else cancel.
  enum : int { import_ok = 1, import_cancel = 2, import_all = 100, import_cancel_all = 101 };
  struct import_request {
    pathname path;
    std::vector<std::vector<CKeloString>> preview;
    int column_count = 0;
    std::vector<CKeloString> column_names;  // from a header line; empty without one
    Conf conf;                  // initial choice; the dialog writes the chosen one back
    bool show_all_buttons = false;
    bool all_buttons_act = false;
  };
  using import_dialog = std::function<int(import_request&)>;
  // The dialog that asks for the settings; without one the import is
  // cancelled. Returns the previous one.
  static import_dialog set_import_dialog(import_dialog dialog);

  LPData();
  ~LPData() override;

  bool load(const pathname& path, CLoadState& state, CKeloFrameProgress* progress);

  const pathname& filename() const { return m_filename; }
  const CKeloString& get_error_message() const { return m_error; }
  const std::vector<point>& points() const { return m_points; }
  const latlon_range& bounds() const { return m_bounds; }

  const char16_t* TagName() const override { return u"LPData"; }
  bool IconImageIndex(bool open, const IconIndices& icons, int& index) const override;
  bool IsVisible() const override { return m_visible; }
  void set_visible(bool visible);
  void set_visible(CKeloShapeItemImpl* item, bool visible) {
    if (item == this) set_visible(visible);
  }
  // One item under the parent: the data file's base name, this item as its
  // data.
  CKeloTreeItem refresh_tree(const CKeloTreeItem& parent);
  // The coloured points, in file order, as the view's drawable.
  void create_shape(const intrusive_ptr<view3d>& view);
  const intrusive_ptr<gls_point3d>& drawable() const { return m_drawable; }
  bool lookat(const intrusive_ptr<view3d>& view, bool animate) const;

  // The elevation colour ramp.
  static color_4<unsigned char> ramp_color(double elevation);
  // Up to 10 lines; those with more than 2 numbers become rows of at most 5
  // (a field that is no number shows as its text); the largest field count
  // among them. A first line of texts is no row: when rows follow, its
  // fields are the column names given back in `names`.
  static int init_preview_data(FILE* fp, std::vector<std::vector<CKeloString>>& rows,
                               std::vector<CKeloString>* names = nullptr);
  static bool load_defs(const pathname& path, Conf& conf);
  // The columns a header's names tell (lat/lon, x/y, easting/northing,
  // elevation, red/green/blue, in English or Japanese), as indices of Conf:
  // latitude then longitude for a geographic system, easting (X) then
  // northing (Y) for any other. False when the names tell no position.
  static bool guess_columns(std::int32_t (&columns)[6], std::uint32_t count, const std::vector<CKeloString>& names,
                            bool geographic);
  static void save_defs(const pathname& path, const Conf& conf);

 private:
  bool load(FILE* fp, CKeloFrameProgress* progress, const Conf& conf);
  void calc_bounds();

  CKeloString m_name;
  pathname m_filename;
  CKeloString m_error;
  std::vector<point> m_points;
  intrusive_ptr<gls_point3d> m_drawable;
  latlon_range m_bounds;
  bool m_visible = true;
};

// Parses one line of point data: up to `count` comma-separated fields
// (blanks around them allowed) into values, NaN for a field that is not a
// number (a name, a header, an empty field); the count of fields. Trailing
// text after the leading numbers is allowed.
KELOVIEW_API size_t parse_point_line(const char* line, double* values, size_t count);

}  // namespace Kelo
