#pragma once
// The records handed down a KML feature tree: the drawing parameters
// (CShapeParams) and the list-style record (CListStyles), both sharing a
// style table through which style URLs "#id" are resolved.
#include <map>
#include <string_view>

#include "draw/gl_lod.h"
#include "draw/gls_compound.h"
#include "kernel/data/view3d.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/gis/kml/kml_enums.h"
#include "ui/gis/kml/kml_object.h"

namespace Kelo::KML {

class CShapeParams;
class CListStyles;
class BalloonStyle;
class KmlImageLoader;

// Style and StyleMap.
class KELOVIEW_API StyleSelector : public Object {
 public:
  ~StyleSelector() override;
  virtual void update_style(CListStyles& styles) const = 0;
  virtual void update_style(CShapeParams& params) const = 0;

 protected:
  StyleSelector() = default;
};

// Ordinal order of UTF-16 code units; identifiers are also looked up by
// views of URL texts, without making a string.
struct ordinal_less {
  using is_transparent = void;
  static std::u16string_view view(const CKeloString& s) { return {s.GetString(), size_t(s.GetLength())}; }
  bool operator()(const CKeloString& a, const CKeloString& b) const { return view(a) < view(b); }
  bool operator()(const CKeloString& a, std::u16string_view b) const { return view(a) < b; }
  bool operator()(std::u16string_view a, const CKeloString& b) const { return a < view(b); }
};

// Identifier -> style selector, shared by counted reference among copies of
// the records; a Document that adds entries works on a private copy.
class KELOVIEW_API style_table : public reference_counter_impl<style_table> {
 public:
  std::map<CKeloString, intrusive_ptr<StyleSelector>, ordinal_less> entries;

  // A new table with the same entries (each selector gains a reference).
  intrusive_ptr<style_table> copy() const;
  // The selector of the identifier; null when there is none.
  const StyleSelector* find(std::u16string_view id) const;
};

class KELOVIEW_API CShapeParams {
 public:
  CShapeParams(gls_compound* compound, KmlImageLoader* icons, const intrusive_ptr<view3d>& view,
               const Geometry* target);
  CShapeParams(const CShapeParams&);
  CShapeParams& operator=(const CShapeParams&);
  ~CShapeParams();

  intrusive_ptr<style_table> styles;
  gls_compound* compound;   // not owned; null in the icon-attribute query
  KmlImageLoader* icons;    // not owned
  intrusive_ptr<view3d> view;
  const Geometry* target;   // null: draw everything
  shape_line_style line_style{0, 1, opaque_white};  // kind, width, colour
  shape_fill_style fill_style{0, 0, opaque_white};  // kind, pattern, colour
  color label_color = opaque_white;
  float label_scale = 1.0f;
  color icon_color = opaque_white;
  double icon_scale = 1.0;
  double icon_heading = 0;  // degrees
  CKeloString icon_href;    // empty: the built-in default icon
  vec2 hot_spot;
  bool outline = true;
  bool fill = true;
  bool visible = true;
  bool replace = false;
  glLOD lod;
  intrusive_ptr<BalloonStyle> balloon_style;
};

class KELOVIEW_API CListStyles {
 public:
  intrusive_ptr<style_table> styles;
  int32_t item_type = check;         // handed to the children
  int32_t parent_item_type = check;  // in force for this feature's own entry
};

// Resolves a style URL: only "#id" with the id in the record's table
// applies the selector found; every other URL changes nothing.
KELOVIEW_API void apply_style_url(CShapeParams& params, const CKeloString& url);
KELOVIEW_API void apply_style_url(CListStyles& styles, const CKeloString& url);

}  // namespace Kelo::KML
