#pragma once
// A Shapefile layer: the geometry (".shp" with its optional index ".shx"),
// the attribute table (".dbf"), the coordinate system (".prj") and the
// display attributes of the layer (".atr"), read from disk or from an
// http(s) URL. Only ".atr" and ".prj" are ever written, and only beside a
// local set.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "draw/gls_compound.h"
#include "draw/gls_drawables.h"
#include "kernel/data/view3d.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/value_types.h"
#include "kernel/geo/coordinate_system.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/gis/shp/shp_object.h"
#include "ui/gis/shp/shp_params.h"
#include "ui/graph/shape_item.h"
#include "ui/graph/shape_property_values.h"
#include "ui/keloview_export.h"
#include "ui/property/property_map.h"
#include "ui/property/property_values.h"

namespace Kelo {
class CKeloFrameProgress;
class CKeloTreeCtrl;
class CKeloTreeItem;
}

namespace Kelo::SHP {

class Shape;

// The layer's attribute-table row of the property grid: its text tells
// whether there is a table, its button opens it.
class KELOVIEW_API CKeloShapePropertyAttributes : public CKeloPropertyValueT<Shape*> {
 public:
  explicit CKeloShapePropertyAttributes(Shape* layer = nullptr) : CKeloPropertyValueT(layer) {}
  const char16_t* GetDisplayText(std::uint32_t flags, std::int64_t extra, CKeloString& buffer,
                                 const EllipsisInfo* ellipsis) const override;
  using CKeloPropertyValueT::OnButtonClicked;
  void OnButtonClicked(CKeloPropertyCtrl& grid) override;
};

// One value of the particular attribute shown under the layer in the tree.
class KELOVIEW_API CKeloShapeLegendImpl : public CKeloShapeItemImpl {
 public:
  CKeloShapeLegendImpl(const CKeloString& name, Shape* owner, uint32_t rgb, GeometryType type, const void* key)
      : m_name(name), m_owner(owner), m_color(rgb), m_type(type), m_key(key) {}

  const char16_t* TagName() const override { return u"legend"; }
  bool IconImageIndex(bool open, const IconIndices& icons, int& index) const override;
  bool GeometryTypeAndColor(GeometryType& type, uint32_t& rgb) const override;
  bool IsVisible() const override { return m_visible; }
  // Shows or hides the records of this value.
  void set_visible(bool visible);

  const CKeloString& name() const { return m_name; }
  uint32_t color() const { return m_color; }
  GeometryType geometry_type() const { return m_type; }
  const void* key() const { return m_key; }

 private:
  CKeloString m_name;
  Shape* m_owner;
  uint32_t m_color;
  GeometryType m_type;
  const void* m_key;
  bool m_visible = true;
};

class KELOVIEW_API Shape : public CKeloShapeItemImpl {
 public:
  enum SourceScheme : int32_t { source_file = 0, source_url = 1 };

  Shape();
  ~Shape() override;

  // Reads the set; false with get_error_message holding the reason.
  bool load(const pathname& path, CKeloFrameProgress* progress);
  // Reads the records of open streams (the ".shx" and ".dbf" may be null):
  // the reader of the set without its files around it.
  bool read_streams(FILE* shp, int64_t shp_length, FILE* shx, FILE* dbf);
  // False when the system is the current one; else stores it and marks it
  // for saving.
  bool set_cs(const CoordinateSystem& cs);

  const pathname& filename() const { return *m_filename; }
  const CoordinateSystem& cs() const { return m_cs; }
  const std::vector<FieldDesc>& field_desc() const { return m_fields; }
  int field_count() const { return int(m_fields.size()); }
  const std::vector<intrusive_ptr<Object>>& objs() const { return m_objects; }
  int record_count() const { return int(m_objects.size()); }
  int32_t type_bits() const { return m_type_bits; }
  const CKeloString& get_error_message() const { return m_error; }
  // After a load that succeeded: what was wrong with a file that is cut
  // short or disagrees with the others (file names and records), one line
  // each, and how many whole records were read; empty when all was well.
  const CKeloString& get_warning_message() const { return m_warning; }
  int32_t source_scheme() const { return m_source_scheme; }
  // Index of the first field named so, ignoring ASCII case; -1 when none.
  int find_field_desc(const char* name) const;
  // The code page of the table's names and values: the one its ".cpg" or
  // its header's language driver declares, else 0 for the legacy code page
  // of the interface language.
  int code_page() const { return m_code_page; }
  // A name or value of the table as text, and text in the table's bytes.
  CKeloString table_text(const char* bytes) const;
  std::string table_bytes(const char16_t* text) const;

  // Styles.
  const shape_line_style& line_style() const { return *m_line_style; }
  const shape_fill_style& fill_style() const { return *m_fill_style; }
  const color_4<unsigned char>& point_color() const { return *m_point_color; }
  const color_4<unsigned char>& point_frame_color() const { return m_point_frame_color; }
  int get_point_marker_type() const { return m_point_marker_type; }
  int get_point_marker_size() const { return m_point_marker_size; }
  int fit_mode() const { return m_fit_mode; }
  const CKeloString& particular_attribute_name() const { return m_particular_name; }
  const std::map<std::u16string, ParticularAttribute>& particular_attributes() const { return m_particular; }
  void set_line_style(const shape_line_style& style);
  void set_fill_style(const shape_fill_style& style);
  void set_point_color(const color_4<unsigned char>& color);
  void set_point_frame_color(const color_4<unsigned char>& color);
  void set_point_marker_type(int type);
  void set_point_marker_size(int size);
  bool attributes_changed() const { return m_attributes_changed; }
  bool cs_changed() const { return m_cs_changed; }

  // Saving of ".prj" and ".atr".
  bool get_save_projection() const { return m_save_projection; }
  bool get_save_attributes() const { return m_save_attributes; }
  void set_save_projection(bool save) { m_save_projection = save; }
  void set_save_attributes(bool save) { m_save_attributes = save; }
  // Writes what changed and is set to be saved; false for an unnamed layer
  // or one read from a URL.
  bool save_attributes();
  bool save_projection_file();

  // Drawing: the records go into a compound (lines and polygons), a point
  // compound and 3-D lines, which replace the layer's drawables.
  void create_shape(const intrusive_ptr<view3d>& view);
  const intrusive_ptr<gls_compound>& get_shape() const { return m_shape; }
  const intrusive_ptr<gls_compound_points>& get_points() const { return m_points; }
  const intrusive_ptr<gls_polylines3d>& get_polylines() const { return m_polylines; }
  // Moves the view onto the drawn records; false when there are none.
  bool lookat(const intrusive_ptr<view3d>& view, bool animate) const;
  // The index of the first record the query hits, -1 for none.
  int hittest(const intrusive_ptr<view3d>& view, const gls_hittest_info& info) const;
  bool highlight(const intrusive_ptr<view3d>& view, int index, bool on, const color_4<unsigned char>& color,
                 int width);
  void clear_highlight() { m_highlights.clear(); }
  bool is_highlighted(int index) const { return m_highlights.count(index) != 0; }
  const highlight_map& highlights() const { return m_highlights; }
  void detach();

  // The drawing parameters: default style, per-value styles, converter.
  void init(CShapeParams& params) const;
  // Converts every record's coordinates (the part of drawing that needs no
  // view) and keeps each record's style key.
  void convert_objects();
  // The union of the converted records' bounds; false when there is none.
  bool get_bounds(latlon_range& range) const;

  // The attribute table in the matrix dialog, modal; nothing when the layer
  // has no records or no fields.
  void dBASEDialog();

  // The tree: the layer's item under the parent (text: the file's base
  // name), one child per legend item, expanded. The tree set here gets the
  // layer's item redrawn when a style changes (its swatch).
  CKeloTreeItem refresh_tree(const CKeloTreeItem& parent);
  void set_tree_ctrl(CKeloTreeCtrl& tree) { m_tree = &tree; }

  // Legend and visibility.
  void init_legend();
  const std::vector<intrusive_ptr<CKeloShapeLegendImpl>>& legend_items() const { return m_legends; }
  bool IconImageIndex(bool open, const IconIndices& icons, int& index) const override;
  bool GeometryTypeAndColor(GeometryType& type, uint32_t& rgb) const override;
  bool IsVisible() const override { return m_visible; }
  const char16_t* TagName() const override { return u"Shape"; }
  // The attribute table only with records and fields; every other row.
  bool OnPropIsEnabled(const CKeloPropertyExchange& px) override;
  // A style edited in the grid goes to the drawables and is to be saved.
  void OnPropAfterEdit(const CKeloPropertyExchange& px) override;
  // Whether the table can be shown: at least one record and one field.
  bool has_attribute_table() const { return !m_objects.empty() && !m_fields.empty(); }
  void set_visible(bool visible);
  void set_visible(CKeloShapeItemImpl* item, bool visible);
  void update_visible(bool visible, const void* key);

 private:
  friend class CKeloShapeLegendImpl;
  KELO_DECLARE_PROPERTY_MAP()

  void clear();
  void set_error_message(const CKeloString& text) { m_error = text; }
  bool set_sys_error_message(int32_t code);
  bool read_dbf_header(FILE* fp, const pathname& path);
  struct file_names {
    pathname shp, shx, dbf;
  };
  void read_records(FILE* shp, int64_t shp_length, FILE* shx, FILE* dbf, CKeloFrameProgress* progress,
                    const file_names& names);
  void add_warning(const CKeloString& text);
  bool load_attributes(const pathname& path);
  void load_attributes(const pathname& path, const char16_t* section, int index, ParticularStyle& style) const;
  bool save_attributes(const pathname& path);
  void attributes_modified();
  // Invalidates the layer's item in the tree set by set_tree_ctrl.
  void redraw_tree_item() const;
  void set_shape_visible(bool visible);
  void update_point_style();

  CKeloString m_name;
  std::vector<FieldDesc> m_fields;
  std::vector<intrusive_ptr<Object>> m_objects;
  intrusive_ptr<gls_compound> m_shape;
  intrusive_ptr<gls_compound_points> m_points;
  intrusive_ptr<gls_polylines3d> m_polylines;
  highlight_map m_highlights;
  CKeloPropertyPathname m_filename;
  CKeloTreeCtrl* m_tree = nullptr;
  CKeloShapePropertyAttributes m_attributes{this};
  std::vector<intrusive_ptr<CKeloShapeLegendImpl>> m_legends;
  CKeloShapePropertyLineStyle m_line_style{shape_line_style{0, 2, {0, 0, 255, 255}}};
  CKeloShapePropertyFillColor m_fill_style{shape_fill_style{0, 0, {0, 255, 0, 255}}};
  CKeloShapePropertyColor m_point_color{color_4<unsigned char>{255, 0, 0, 255}};
  color_4<unsigned char> m_point_frame_color{0, 0, 0, 255};
  int m_point_marker_type = 6;
  int m_point_marker_size = 8;
  CKeloString m_particular_name;
  std::map<std::u16string, ParticularAttribute> m_particular;
  CKeloString m_error;
  CKeloString m_warning;
  CoordinateSystem m_cs;
  int32_t m_type_bits = 0;
  bool m_visible = true;
  bool m_cs_changed = false;
  bool m_attributes_changed = false;
  bool m_save_projection = false;
  bool m_save_attributes = false;
  int32_t m_source_scheme = source_file;
  int m_fit_mode = 1;
  int m_code_page = 0;
  size_t m_record_length = 0;
};

}  // namespace Kelo::SHP
