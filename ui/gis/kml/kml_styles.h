/*
 * Holds the parsed style elements as counted objects whose public fields start at the value an
 * absent element stands for. Parsing fills the fields, saving writes them back, and update_style
 * copies them into a CShapeParams or a CListStyles. StyleSelector is the common base of Style and
 * StyleMap, so the style table can hold either and resolve an id without knowing which it found.
 * The sub-styles are not selectors: they have no id lookup of their own and are reached through
 * the Style that owns them.
 */
#pragma once
// The KML style elements: Style and StyleMap with its Pairs, the colour
// sub-styles, BalloonStyle, ListStyle with its ItemIcons; applying them to
// the drawing parameters and the list-style record.
#include <vector>

#include "ui/gis/kml/kml_shape_params.h"

namespace Kelo::KML {

// Common part of the line, polygon, icon and label styles. It keeps the colour twice so that
// saving gives back the colour that was read while drawing can use the random one. Code that sets
// base_color itself must call draw_random_color afterwards, or random mode goes on showing the old
// draw.
class KELOVIEW_API ColorStyle : public Object {
 public:
  color base_color = opaque_white;    // as read and written
  color random_color = opaque_white;  // drawn from base_color when read
  int32_t colorMode = colorMode_normal;

  // The colour in force: the random one in random mode.
  color effective_color() const { return colorMode == colorMode_random ? random_color : base_color; }
  // Draws the random colour again from the base colour.
  void draw_random_color();

 protected:
  // Protected, since the class serves only as a base for the concrete colour styles.
  ColorStyle() = default;
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Carries the line width and colour. The width stays a float here so that it is saved as read;
// update_style cuts it to a whole number for drawing.
class KELOVIEW_API LineStyle : public ColorStyle {
 public:
  float width = 1.0f;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"LineStyle"; }
  void update_style(CShapeParams& params) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Says how polygons are filled and whether they are outlined. Its colour goes to the fill; the
// outline's colour comes from LineStyle.
class KELOVIEW_API PolyStyle : public ColorStyle {
 public:
  bool fill = true;
  bool outline = true;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"PolyStyle"; }
  void update_style(CShapeParams& params) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Describes a placemark icon: its picture, size, rotation and the point of the picture that marks
// the place. The static helpers work without an instance, and CShapeParams uses one of them to set
// its first hot spot.
class KELOVIEW_API IconStyle : public ColorStyle {
 public:
  float scale = 1.0f;
  float heading = 0;  // degrees
  // Empty means the built-in icon, which has a hot spot of its own.
  CKeloString href;
  vec2 hot_spot;
  // Tells a hot spot read from the document from the initial one; it decides both whether hot_spot
  // may be written and whether the href is consulted.
  bool hot_spot_given = false;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"IconStyle"; }
  void update_style(CShapeParams& params) const;

  // The default icon's hot spot (0.390625, 0.03125) in fractions.
  static bool init_hotspot(vec2& hot_spot);
  // The hot spot of the empty href or of the public icon families; false
  // and the record unchanged for any other href.
  static bool init_hotspot(const char16_t* href, vec2& hot_spot);
  // A hot-spot value as a fraction of the icon size.
  static double calc_hotspot(double value, int32_t units, int size);
  // A hot-spot value in pixels from the icon's origin, within 0..size.
  static int calc_pixel_hotspot(double value, int32_t units, int size);

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Carries the colour and scale of the labels; both replace the record's values whenever a
// LabelStyle is present.
class KELOVIEW_API LabelStyle : public ColorStyle {
 public:
  float scale = 1.0f;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"LabelStyle"; }
  void update_style(CShapeParams& params) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Describes the description balloon. It derives from Object directly because it has two colours of
// its own and no colour mode.
class KELOVIEW_API BalloonStyle : public Object {
 public:
  color bgColor = opaque_white;
  color textColor = opaque_black;
  CKeloString text;
  int32_t displayMode = displayMode_default;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"BalloonStyle"; }
  // Makes the record share this object, so the object must be one held by intrusive_ptr.
  void update_style(CShapeParams& params) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// One icon of a ListStyle together with the set of states it serves. It has no update_style: its
// owner reads, saves and counts it.
class KELOVIEW_API ItemIcon : public Object {
 public:
  int32_t state = itemIcon_open;
  CKeloString href;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"ItemIcon"; }

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Describes a feature's entry in the list. Only listItemType reaches the CListStyles record; the
// background colour and the icons stay in this object.
class KELOVIEW_API ListStyle : public Object {
 public:
  int32_t listItemType = check;
  color bgColor = opaque_white;
  std::vector<intrusive_ptr<ItemIcon>> item_icons;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"ListStyle"; }
  void count_objects(uint64_t& count) const override;
  void update_style(CListStyles& styles) const;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Bundles at most one sub-style of each kind. A null pointer means that the element was absent and
// that the record keeps its inherited values for that kind.
class KELOVIEW_API Style : public StyleSelector {
 public:
  intrusive_ptr<IconStyle> icon_style;
  intrusive_ptr<LabelStyle> label_style;
  intrusive_ptr<LineStyle> line_style;
  intrusive_ptr<PolyStyle> poly_style;
  intrusive_ptr<BalloonStyle> balloon_style;
  intrusive_ptr<ListStyle> list_style;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Style"; }
  void count_objects(uint64_t& count) const override;
  // The two overloads split the work: this one uses list_style alone, the other uses the remaining
  // five.
  void update_style(CListStyles& styles) const override;
  void update_style(CShapeParams& params) const override;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Lies just past the two style states, 0 and 1, so it equals neither and style_state_text gives
// null for it.
inline constexpr int32_t pair_no_key = 2;

// Ties one style state to a style, given by URL, inline, or both.
class KELOVIEW_API Pair : public Object {
 public:
  // Stays at pair_no_key when the key is missing or unknown, and the StyleMap then passes the pair
  // over.
  int32_t key = pair_no_key;
  CKeloString styleUrl;
  intrusive_ptr<Style> style;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"Pair"; }
  void count_objects(uint64_t& count) const override;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

// Chooses among styles by state. update_style applies the normal pairs; the highlight pairs are
// kept for saving and for callers that read pairs themselves.
class KELOVIEW_API StyleMap : public StyleSelector {
 public:
  // In document order; never holds null when filled by parsing.
  std::vector<intrusive_ptr<Pair>> pairs;

  const char16_t* TagName() const override { return XmlTagName(); }
  static const char16_t* XmlTagName() { return u"StyleMap"; }
  void count_objects(uint64_t& count) const override;
  void update_style(CListStyles& styles) const override;
  void update_style(CShapeParams& params) const override;

 protected:
  void parse_element(const dom::node& child, const CKeloString& name) override;
  void save_elements(dom::element_writer& out, progress_sink* progress) const override;
};

}  // namespace Kelo::KML
