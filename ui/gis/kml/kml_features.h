#pragma once
// The KML features: Feature, Container, Document, Folder and Placemark.
// They read and write their elements, resolve their styles into the drawing
// parameters handed down the tree (ancestors' inline styles, then the
// feature's styleUrl, then its own inline styles), build their drawables,
// show and hide themselves with radio-folder rules, and answer searches,
// bounds, location and fly-to requests.
#include <vector>

#include "ui/gis/kml/kml_extended_data.h"
#include "ui/gis/kml/kml_geometries.h"
#include "ui/gis/kml/kml_shape_params.h"
#include "ui/gis/kml/kml_styles.h"
#include "ui/gis/kml/kml_views.h"

namespace Kelo {
class CKeloTreeItem;
class CKeloTreeItemCache;
}  // namespace Kelo

namespace Kelo::KML {

class Kml;
struct CBalloonInfo;

class KELOVIEW_API Feature : public Object {
 public:
  CKeloString name;
  bool visibility = true;
  mutable bool radio = false;  // set by tree insertion
  bool open = false;
  int32_t snippet_lines = 2;  // attribute maxLines of Snippet (beside the flags: one word less per feature)
  CKeloString address;
  CKeloString snippet;
  CKeloString description;
  intrusive_ptr<AbstractView> view;
  CKeloString styleUrl;
  std::vector<intrusive_ptr<StyleSelector>> style_selectors;
  intrusive_ptr<Region> region;
  std::vector<intrusive_ptr<ExtendedData>> extended_data;
  // The balloon style of the last style resolution for a view.
  mutable intrusive_ptr<BalloonStyle> balloon_style;

  void count_objects(uint64_t& count) const override;

  virtual void update_style(CListStyles& styles) const;
  virtual void update_style(CShapeParams& params) const;
  virtual void create_shape(const CShapeParams& params) const = 0;
  virtual void get_bounds(latlon_range& range) const = 0;
  virtual bool get_location(latlonalt& position) const = 0;
  // The feature's item under the parent: the one that already shows it
  // (found through the cache when one is given), else a new last child.
  virtual CKeloTreeItem insert_tree(CKeloTreeItemCache* cache, const CKeloTreeItem& parent,
                                    const CListStyles& styles, const Kml* document) const;
  virtual int open_image(const IconIndices& indices) const = 0;
  virtual int close_image(const IconIndices& indices) const = 0;
  // Sets the visibility field.
  virtual void set_visible(gls_compound* compound, bool visible);
  // Radio folders keep at most one radio child visible; true when
  // something changed.
  virtual bool update_radio(gls_compound* compound, const intrusive_ptr<Feature>& shown);
  virtual bool is_descendant(const intrusive_ptr<Feature>& feature) const;
  // The name of the placemark whose drawables carry the identity.
  virtual bool find_name(const void* identity, CKeloString& out) const;
  virtual bool WalkGeometries(const Geometry::walker& fn) const;

  bool IconImageIndex(bool open, const IconIndices& indices, int& index) const override;
  bool IsVisible() const override { return visibility; }
  bool IsRadio() const override { return radio; }
  void UpdateVisible(bool visible) override { visibility = visible; }

  void update_LOD(CShapeParams& params) const;
  // Moves the view to the feature: its own view element, else its bounds.
  bool lookat(const intrusive_ptr<view3d>& view, bool animate) const;
  // A description, balloon entries or a balloon text.
  bool is_sensitive() const;
  // Data, SchemaData or an attached file path with a text.
  bool has_balloon_extended_data() const;

  // Shows the balloon when the request is for this feature (true then,
  // also when there is nothing to show); containers ask their children.
  virtual bool show_balloon(const CBalloonInfo& info, const CDocumentList* documents) const;
  // The balloon's HTML text with the style in force; false when the
  // feature has nothing to show.
  bool balloon_text(const CDocumentList* documents, CKeloString& text) const;

 protected:
  Feature() = default;
  // Values of "$[...]" entities: a built-in field or the first Data of the name.
  CKeloString get_data(const CKeloString& entity) const;
  CKeloString get_data(const CKeloString& name, bool display_name) const;
  CKeloString get_schema_data(const CKeloString& schema, const CKeloString& field, const CDocumentList* documents,
                              bool display_name) const;
  CKeloString substitute_entities(const CKeloString& text, const CDocumentList* documents) const;
  // The scroll box of links to the attached files; empty without any.
  CKeloString create_embeded_tags() const;
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Container : public Feature {
 public:
  std::vector<intrusive_ptr<Feature>> children;

  void count_objects(uint64_t& count) const override;
  void create_shape(const CShapeParams& params) const override;
  void get_bounds(latlon_range& range) const override;
  bool get_location(latlonalt& position) const override;
  // Also lists the children under the item, unless the record hides them.
  CKeloTreeItem insert_tree(CKeloTreeItemCache* cache, const CKeloTreeItem& parent, const CListStyles& styles,
                            const Kml* document) const override;
  void set_visible(gls_compound* compound, bool visible) override;
  bool update_radio(gls_compound* compound, const intrusive_ptr<Feature>& shown) override;
  bool is_descendant(const intrusive_ptr<Feature>& feature) const override;
  bool find_name(const void* identity, CKeloString& out) const override;
  bool WalkGeometries(const Geometry::walker& fn) const override;
  bool show_balloon(const CBalloonInfo& info, const CDocumentList* documents) const override;

  // The first direct child of the name; null when none.
  intrusive_ptr<Feature> find_feature(const CKeloString& name) const;

 protected:
  Container() = default;
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Document : public Container {
 public:
  std::vector<intrusive_ptr<Schema>> schemas;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Document"; }
  void count_objects(uint64_t& count) const override;
  void update_style(CListStyles& styles) const override;
  void update_style(CShapeParams& params) const override;
  bool show_balloon(const CBalloonInfo& info, const CDocumentList* documents) const override;
  int open_image(const IconIndices& indices) const override { return indices.index[0]; }
  int close_image(const IconIndices& indices) const override { return indices.index[1]; }

  // The first schema of the id; null when none.
  intrusive_ptr<Schema> find_schema(const char16_t* id) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

class KELOVIEW_API Folder : public Container {
 public:
  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Folder"; }
  int open_image(const IconIndices& indices) const override { return indices.index[2]; }
  int close_image(const IconIndices& indices) const override { return indices.index[3]; }
};

class KELOVIEW_API Placemark : public Feature {
 public:
  intrusive_ptr<Geometry> geometry;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Placemark"; }
  void count_objects(uint64_t& count) const override;
  // In the icon-attribute query (the target geometry is this one and there
  // is no compound) the resolved parameters are thrown as a CShapeParams.
  void create_shape(const CShapeParams& params) const override;
  void get_bounds(latlon_range& range) const override;
  bool get_location(latlonalt& position) const override;
  int open_image(const IconIndices& indices) const override;
  int close_image(const IconIndices& indices) const override { return open_image(indices); }
  void set_visible(gls_compound* compound, bool visible) override;
  bool find_name(const void* identity, CKeloString& out) const override;
  bool WalkGeometries(const Geometry::walker& fn) const override;
  bool GeometryTypeAndColor(GeometryType& type, uint32_t& color) const override;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Half the side of the box a fly-to shows around a single point (15
// arc-seconds, radians).
inline constexpr double single_point_margin = 7.27220521664304e-5;

}  // namespace Kelo::KML
