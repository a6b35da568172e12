/*
 * Reads the style elements from the DOM, writes them back, and applies them to the records handed
 * down the feature tree. Reading hands each child element to parse_element by name, and the colour
 * sub-styles pass a name they do not know to ColorStyle and from there to Object. Saving mostly
 * leaves out values that equal their defaults, so an absent element and a default value mean the
 * same. Applying starts at a Style, which forwards to the sub-styles it has, or at a StyleMap,
 * which takes its normal pairs and may go through apply_style_url to further selectors in the
 * record's table. Each update_style overwrites fields, so whatever is applied last wins.
 */
#include "ui/gis/kml/kml_styles.h"

#include <cmath>

#include "kernel/xml/xml_value_forms.h"
#include "ui/gis/kml/kml_icon_base.h"
#include "ui/gis/kml/kml_random_color.h"

namespace Kelo::KML {
namespace {

using node_text = xml::textNodeValue;

// Sub-styles are optional, so a null pointer adds nothing to the count.
void add_count(uint64_t& count, const Object* o) {
  if (o) o->count_objects(count);
}

void save_if(const Object* o, dom::element_writer& out, progress_sink* progress) {
  if (o) o->save(out, progress);
}

// Puts a fresh object in the slot before parsing, so a repeated element replaces the earlier one
// and starts again from the defaults; the two are not merged.
template <class T>
void replace_and_parse(intrusive_ptr<T>& slot, const dom::node& child) {
  slot = intrusive_ptr<T>(new T);
  slot->parse(child);
}

// No length check on s is needed: its terminating NUL differs from the prefix character there and
// ends the loop before anything past it is read. An empty prefix matches every text.
bool starts_with(const char16_t* s, const CKeloString& prefix) {
  for (int i = 0; i < prefix.GetLength(); ++i, ++s)
    if (*s != prefix[i]) return false;
  return true;
}

}  // namespace

// ---- ColorStyle -----------------------------------------------------------

void ColorStyle::draw_random_color() {
  // Only a channel at full 255 is randomized; any other value is kept as given. A draw of 16384
  // gives 16384 / 32767 * 256 = 128.004, cut to 128.
  auto channel = [](unsigned char c) -> unsigned char {
    if (c != 255) return c;
    return static_cast<unsigned char>(int(random_color_draw() / 32767.0 * 256));
  };
  // Each randomized channel takes one draw from the process-wide generator, in the order red,
  // green, blue. Changing the order, or drawing for channels below 255, changes the colours that
  // follow from a given seed.
  random_color.red = channel(base_color.red);
  random_color.green = channel(base_color.green);
  random_color.blue = channel(base_color.blue);
  // Alpha is never random, so the transparency read from the document holds in both colour modes.
  random_color.alpha = base_color.alpha;
}

void ColorStyle::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"color") {
    // Refused text leaves base_color as it was, but the draw below still takes place and advances
    // the generator.
    parse_color(base_color, node_text(child));
    // Drawn whatever the mode, because colorMode may come after color in the document;
    // effective_color chooses between the two later.
    draw_random_color();
  } else if (name == u"colorMode") {
    parse_color_mode(colorMode, node_text(child));
  } else {
    Object::parse_element(child, name);
  }
}

// The random colour is not written. A document saved and read again keeps its base colour and mode
// and draws a new random colour.
void ColorStyle::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  if (!same_color(base_color, opaque_white)) append_color(out, base_color, u"color");
  if (colorMode == colorMode_random) append_color_mode(out, colorMode);
}

// ---- LineStyle ------------------------------------------------------------

void LineStyle::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"width")
    parse_float(width, node_text(child));
  else
    ColorStyle::parse_element(child, name);
}

void LineStyle::save_elements(dom::element_writer& out, progress_sink* progress) const {
  ColorStyle::save_elements(out, progress);
  // A missing width reads as 1, so that value need not be written.
  if (width != 1.0f) append_double(out, u"width", double(width));
}

void LineStyle::update_style(CShapeParams& params) const {
  // The drawing record holds a whole width of at least 1: 2.7 becomes 2, while 0.5, negative
  // widths and NaN all end as 1.
  const int32_t w = forms::truncate_to_int(double(width));
  params.line_style.code2 = w > 0 ? w : 1;
  params.line_style.color = effective_color();
}

// ---- PolyStyle ------------------------------------------------------------

void PolyStyle::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"fill")
    parse_boolean(fill, node_text(child));
  else if (name == u"outline")
    parse_boolean(outline, node_text(child));
  else
    ColorStyle::parse_element(child, name);
}

void PolyStyle::save_elements(dom::element_writer& out, progress_sink* progress) const {
  ColorStyle::save_elements(out, progress);
  // Both flags default to true, so only false is ever written.
  if (!fill) append_boolean(out, u"fill", false);
  if (!outline) append_boolean(out, u"outline", false);
}

// Overwrites the fill colour and both flags even when the element did not give them, so a
// PolyStyle without fill or outline turns both on again for an inherited record.
void PolyStyle::update_style(CShapeParams& params) const {
  params.fill_style.color = effective_color();
  params.fill = fill;
  params.outline = outline;
}

// ---- IconStyle ------------------------------------------------------------

void IconStyle::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"scale") {
    parse_float(scale, node_text(child));
  } else if (name == u"heading") {
    node_text t(child);
    if (t.text()) {
      // A heading outside 0 to 360 is ignored and the earlier value stays; NaN fails both
      // comparisons and is ignored as well.
      const double value = forms::wtof(t.text());
      if (value >= 0 && value <= 360) heading = forms::to_float(value);
    }
  } else if (name == u"Icon") {
    // The href sits one level down, inside Icon. Its other children are skipped, and with several
    // href elements the last one that has text wins.
    for (dom::node c = child.first_child(); c; c = c.next_sibling()) {
      if (c.name() != u"href") continue;
      node_text t(c);
      if (t.text()) href = t.text();
    }
  } else if (name == u"hotSpot") {
    dom::attribute_map attributes = child.attributes();
    // Each attribute is optional: a missing coordinate keeps its value, and a missing or unknown
    // unit keeps the unit already held.
    node_text x(attributes, u"x"), y(attributes, u"y");
    if (x.text()) hot_spot.x = forms::wtof(x.text());
    if (y.text()) hot_spot.y = forms::wtof(y.text());
    node_text xunits(attributes, u"xunits"), yunits(attributes, u"yunits");
    parse_units(hot_spot.xunits, xunits.text());
    parse_units(hot_spot.yunits, yunits.text());
    // Set even when the element has no usable attribute; from then on update_style takes hot_spot
    // as it stands instead of deriving one from the href.
    hot_spot_given = true;
  } else {
    ColorStyle::parse_element(child, name);
  }
}

void IconStyle::save_elements(dom::element_writer& out, progress_sink* progress) const {
  ColorStyle::save_elements(out, progress);
  if (scale != 1.0f) append_double(out, u"scale", double(scale));
  if (heading != 0) append_double(out, u"heading", double(heading));
  if (!href.IsEmpty()) {
    out.start_element(u"Icon");
    append_element(out, u"href", href.GetString());
    out.end_element();
  }
  // A hot spot that was not given is never written; update_style works it out from the href each
  // time.
  if (!hot_spot_given) return;
  const vec2& h = hot_spot;
  // With an href, the centre given in fractions is left out. Without one, the hot spot of the
  // built-in icon is left out instead.
  if (!href.IsEmpty()) {
    if (h.x == 0.5 && h.y == 0.5 && h.xunits == units_fraction && h.yunits == units_fraction) return;
  } else {
    // Pixels and fractions name the same point on a 64-pixel icon: 25 / 64 = 0.390625 and 2 / 64 =
    // 0.03125. The axes are tested separately, so one may be in pixels and the other in fractions.
    // Both comparisons are exact.
    const bool x_default = (h.x == 25 && h.xunits == units_pixels) || (h.x == 0.390625 && h.xunits == units_fraction);
    const bool y_default = (h.y == 2 && h.yunits == units_pixels) || (h.y == 0.03125 && h.yunits == units_fraction);
    if (x_default && y_default) return;
  }
  out.start_element(u"hotSpot");
  out.attribute(u"x", forms::format_double(h.x).view());
  out.attribute(u"y", forms::format_double(h.y).view());
  out.attribute(u"xunits", view_of(unitsEnum_string(h.xunits)));
  out.attribute(u"yunits", view_of(unitsEnum_string(h.yunits)));
  out.end_element();
}

// Replaces every icon field of the record, the href included, so an IconStyle without an Icon
// brings back the default icon.
void IconStyle::update_style(CShapeParams& params) const {
  params.icon_color = effective_color();
  params.icon_scale = double(scale);
  params.icon_heading = double(heading);
  params.icon_href = href;
  // The order of preference is the hot spot from the document, then the one known for the href.
  // For an unknown href, init_hotspot leaves the record alone and the untouched member hot_spot is
  // copied, so no hot spot inherited from an earlier style remains.
  if (hot_spot_given)
    params.hot_spot = hot_spot;
  else if (!init_hotspot(href.GetString(), params.hot_spot))
    params.hot_spot = hot_spot;
}

bool IconStyle::init_hotspot(vec2& h) {
  h = vec2{0.390625, 0.03125, units_fraction, units_fraction};
  return true;
}

bool IconStyle::init_hotspot(const char16_t* href, vec2& h) {
  // A null or empty href stands for the built-in icon.
  if (!href || !*href) return init_hotspot(h);
  const CKeloString base = icon_base_url();
  // h must stay unchanged on every false return, since the caller fills it in itself then.
  if (!starts_with(href, base)) return false;
  const char16_t* rest = href + base.GetLength();
  if (starts_with(rest, CKeloString(u"paddle/"))) {
    // In 64ths of the icon size this is 32 across and 9 up the y value: 9 / 64 = 0.140625.
    h = vec2{0.5, 0.140625, units_fraction, units_fraction};
    return true;
  }
  if (starts_with(rest, CKeloString(u"pushpin/"))) {
    // In 64ths of the icon size this is 18 for x and 3 for y: 18 / 64 = 0.28125 and 3 / 64 =
    // 0.046875.
    h = vec2{0.28125, 0.046875, units_fraction, units_fraction};
    return true;
  }
  return false;
}

// With size 64, 16 pixels give 0.25 and 16 insetPixels give 0.75, as those count from the opposite
// edge. Any other unit is taken as a fraction already. The result is not clamped, and size must
// not be 0.
double IconStyle::calc_hotspot(double value, int32_t units, int size) {
  if (units == units_pixels) return value / size;
  if (units == units_insetPixels) return 1 - value / size;
  return value;
}

int IconStyle::calc_pixel_hotspot(double value, int32_t units, int size) {
  // With size 64, a fraction of 0.390625 gives 25, and 16 insetPixels give 64 - 16 = 48. Units
  // other than the two pixel kinds count as fractions.
  double pixels = units == units_pixels ? value : units == units_insetPixels ? size - value : size * value;
  if (!(pixels > 0)) pixels = 0;  // NaN too
  if (pixels > size) pixels = size;
  // Rounds to the nearest pixel. The clamping above comes first, so the value is never negative or
  // NaN here and the result cannot exceed size.
  return int(pixels + 0.5);
}

// ---- LabelStyle -----------------------------------------------------------

void LabelStyle::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"scale")
    parse_float(scale, node_text(child));
  else
    ColorStyle::parse_element(child, name);
}

void LabelStyle::save_elements(dom::element_writer& out, progress_sink* progress) const {
  ColorStyle::save_elements(out, progress);
  if (scale != 1.0f) append_double(out, u"scale", double(scale));
}

// Unlike the line width, the label scale is handed on as it is, with no lower bound.
void LabelStyle::update_style(CShapeParams& params) const {
  params.label_color = effective_color();
  params.label_scale = scale;
}

// ---- BalloonStyle ---------------------------------------------------------

void BalloonStyle::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"bgColor") {
    parse_color(bgColor, node_text(child));
  } else if (name == u"textColor") {
    parse_color(textColor, node_text(child));
  } else if (name == u"text") {
    node_text t(child);
    // An empty element without text leaves the earlier text in place.
    if (t.text()) this->text = t.text();
  } else if (name == u"displayMode") {
    parse_display_mode(displayMode, node_text(child));
  }
}

void BalloonStyle::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  if (!same_color(bgColor, opaque_white)) append_color(out, bgColor, u"bgColor");
  if (!same_color(textColor, opaque_black)) append_color(out, textColor, u"textColor");
  append_text(out, u"text", this->text.GetString());
  if (displayMode == displayMode_hide) append_display_mode(out, displayMode);
}

void BalloonStyle::update_style(CShapeParams& params) const {
  // The record takes a counted reference to this very object, not a copy, so later changes to it
  // show through every record that holds it. The cast is needed because the record's pointer is to
  // a non-const BalloonStyle.
  params.balloon_style = intrusive_ptr<BalloonStyle>(const_cast<BalloonStyle*>(this));
}

// ---- ItemIcon and ListStyle -----------------------------------------------

void ItemIcon::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"state") {
    // The state is a set of bits, since one element may name several states; parse_item_icon_mode
    // replaces the whole set.
    parse_item_icon_mode(state, node_text(child));
  } else if (name == u"href") {
    node_text t(child);
    if (t.text()) href = t.text();
  }
}

void ItemIcon::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  if (state != itemIcon_open) append_item_icon_mode(out, state);
  append_text(out, u"href", href);
}

void ListStyle::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"listItemType") {
    parse_list_item_type(listItemType, node_text(child));
  } else if (name == u"bgColor") {
    parse_color(bgColor, node_text(child));
  } else if (name == u"ItemIcon") {
    // Every ItemIcon is kept, in document order, even when two name the same state.
    intrusive_ptr<ItemIcon> icon(new ItemIcon);
    icon->parse(child);
    item_icons.push_back(std::move(icon));
  }
}

void ListStyle::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  if (listItemType != check) append_list_item_type(out, listItemType);
  if (!same_color(bgColor, opaque_white)) append_color(out, bgColor, u"bgColor");
  for (const auto& icon : item_icons) icon->save(out, progress);
}

void ListStyle::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  for (const auto& icon : item_icons) icon->count_objects(count);
}

void ListStyle::update_style(CListStyles& styles) const {
  // Sets the type for this feature's own entry as well as the one its children inherit.
  styles.item_type = listItemType;
  styles.parent_item_type = listItemType;
}

// ---- Style ----------------------------------------------------------------

void Style::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"IconStyle")
    replace_and_parse(icon_style, child);
  else if (name == u"LabelStyle")
    replace_and_parse(label_style, child);
  else if (name == u"LineStyle")
    replace_and_parse(line_style, child);
  else if (name == u"PolyStyle")
    replace_and_parse(poly_style, child);
  else if (name == u"BalloonStyle")
    replace_and_parse(balloon_style, child);
  else if (name == u"ListStyle")
    replace_and_parse(list_style, child);
}

// Writes the sub-styles in this fixed order, whatever their order was in the document read.
void Style::save_elements(dom::element_writer& out, progress_sink* progress) const {
  StyleSelector::save_elements(out, progress);
  save_if(icon_style.get(), out, progress);
  save_if(label_style.get(), out, progress);
  save_if(line_style.get(), out, progress);
  save_if(poly_style.get(), out, progress);
  save_if(balloon_style.get(), out, progress);
  save_if(list_style.get(), out, progress);
}

void Style::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  add_count(count, icon_style.get());
  add_count(count, label_style.get());
  add_count(count, line_style.get());
  add_count(count, poly_style.get());
  add_count(count, balloon_style.get());
  add_count(count, list_style.get());
}

void Style::update_style(CListStyles& styles) const {
  // The list style is the one sub-style that speaks to the list record; without it the record
  // keeps what it inherited.
  if (list_style) list_style->update_style(styles);
}

void Style::update_style(CShapeParams& params) const {
  // A missing sub-style leaves its fields in the record as inherited. list_style has no part here
  // because it has nothing for the drawing parameters.
  if (icon_style) icon_style->update_style(params);
  if (label_style) label_style->update_style(params);
  if (line_style) line_style->update_style(params);
  if (poly_style) poly_style->update_style(params);
  if (balloon_style) balloon_style->update_style(params);
}

// ---- Pair and StyleMap ----------------------------------------------------

void Pair::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"key") {
    parse_style_state(key, node_text(child));
  } else if (name == u"styleUrl") {
    // A pair may hold both a URL and an inline Style; StyleMap::update_style then applies both.
    node_text t(child);
    if (t.text()) styleUrl = t.text();
  } else if (name == u"Style") {
    replace_and_parse(style, child);
  }
}

void Pair::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  append_style_state(out, key);
  // An inline Style is written in place of the URL, so a pair holding both saves just the Style.
  if (style)
    style->save(out, progress);
  else
    append_text(out, u"styleUrl", styleUrl);
}

void Pair::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  add_count(count, style.get());
}

void StyleMap::parse_element(const dom::node& child, const CKeloString& name) {
  if (name == u"Pair") {
    intrusive_ptr<Pair> pair(new Pair);
    pair->parse(child);
    // Pairs keep their document order, which decides the outcome when several of them have the
    // normal key.
    pairs.push_back(std::move(pair));
  }
}

void StyleMap::save_elements(dom::element_writer& out, progress_sink* progress) const {
  StyleSelector::save_elements(out, progress);
  for (const auto& pair : pairs) pair->save(out, progress);
}

void StyleMap::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  for (const auto& pair : pairs) pair->count_objects(count);
}

void StyleMap::update_style(CListStyles& styles) const {
  for (const auto& pair : pairs) {
    // Highlight pairs, and pairs whose key was missing or unknown, are never applied.
    if (pair->key != styleState_normal) continue;
    // The URL goes first so that the inline Style below can override single values of the shared
    // one. The lookup may lead back to a StyleMap; apply_style_url ends such loops by applying a
    // selector once per lookup and by limiting the depth.
    apply_style_url(styles, pair->styleUrl);
    if (pair->style) pair->style->update_style(styles);
  }
}

void StyleMap::update_style(CShapeParams& params) const {
  for (const auto& pair : pairs) {
    // The same selection and order as for the list record: normal pairs only, URL before inline
    // Style, a later pair over an earlier one.
    if (pair->key != styleState_normal) continue;
    apply_style_url(params, pair->styleUrl);
    if (pair->style) pair->style->update_style(params);
  }
}

}  // namespace Kelo::KML
