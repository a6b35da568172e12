// The layer's styles, its display-attribute file ".atr", its ".prj", the
// legend items of the per-value styles and visibility.
#include <algorithm>
#include <cstdio>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/text_file.h"
#include "kernel/geo/wkt.h"
#include "kernel/xml/profile_file.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/gis/shp/shp_text.h"

namespace Kelo::SHP {

namespace {

constexpr const char16_t* default_section = u"DefaultAttributes";

// Alpha counts too, so a change of opacity alone is still a change to the setters.
bool same(const color_4<unsigned char>& a, const color_4<unsigned char>& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// Red lands in the low byte and alpha is dropped: red 0x12, green 0x34, blue 0x56 give 0x563412.
uint32_t rgb_of(const color_4<unsigned char>& c) {
  return uint32_t(c.red) | uint32_t(c.green) << 8 | uint32_t(c.blue) << 16;
}

// A field name or value of the ".atr" as the table's bytes. The file is the
// program's own, in the content code page: for a table that declares no
// encoding its bytes are taken as they are, so they match the same values
// whatever the interface language reads such tables in.
std::string atr_bytes(const Shape& layer, const CKeloString& text) {
  return layer.code_page() ? layer.table_bytes(text.GetString())
                           : wide_to_content(text.GetString(), get_content_code_page());
}

// The key of an indexed value: the name followed by the decimal index.
CKeloString indexed(const char16_t* key, int index) { return FormatCString(u"%s%d", key, index); }

}  // namespace

// ---- reading and writing ".atr" ----

void Shape::load_attributes(const pathname& path, const char16_t* section, int index, ParticularStyle& style) const {
  // A negative index asks for the plain names of the default section; otherwise index 2 turns
  // lineColor into lineColor2.
  const auto key = [&](const char16_t* name) -> CKeloString {
    return index < 0 ? CKeloString(name) : indexed(name, index);
  };
  // The values already in style are the fallbacks for keys the file lacks, so the caller must fill
  // it before the call.
  style.line_color = GetLocalProfileColor(path, section, key(u"lineColor"), style.line_color);
  // Clamping bounds whatever number the file gives: a width of 9 becomes 5 and one of 0 becomes 1.
  style.line_width = std::clamp(GetLocalProfileInt(path, section, key(u"lineWidth"), style.line_width), 1, 5);
  style.line_style = std::clamp(GetLocalProfileInt(path, section, key(u"lineStyle"), style.line_style), 0, 5);
  style.fill_color = GetLocalProfileColor(path, section, key(u"fillColor"), style.fill_color);
  style.point_color = GetLocalProfileColor(path, section, key(u"pointColor"), style.point_color);
  style.point_frame_color = GetLocalProfileColor(path, section, key(u"pointFrameColor"), style.point_frame_color);
  style.marker_type = GetLocalProfileInt(path, section, key(u"pointMarkerType"), style.marker_type);
  style.marker_size = GetLocalProfileInt(path, section, key(u"pointMarkerSize"), style.marker_size);
}

// Reads the default section over the layer's current style, then rebuilds the per-value styles on
// top of the result. The members are assigned directly rather than through the setters, so loading
// does not mark the attributes as changed.
bool Shape::load_attributes(const pathname& path) {
  ParticularStyle d;
  d.line_style = m_line_style->code1;
  d.line_width = m_line_style->code2;
  d.line_color = m_line_style->color;
  d.fill_color = m_fill_style->color;
  d.point_color = *m_point_color;
  d.point_frame_color = m_point_frame_color;
  d.marker_type = m_point_marker_type;
  d.marker_size = m_point_marker_size;
  load_attributes(path, default_section, -1, d);
  *m_line_style = {d.line_style, d.line_width, d.line_color};
  m_fill_style->color = d.fill_color;
  *m_point_color = d.point_color;
  m_point_frame_color = d.point_frame_color;
  m_point_marker_type = d.marker_type;
  m_point_marker_size = d.marker_size;
  // Unlike the styles, these two do not fall back to the layer's present values: a missing key
  // gives 1 and an empty name.
  m_fit_mode = GetLocalProfileInt(path, default_section, u"fitMode", 1);
  m_particular_name = GetLocalProfileString(path, default_section, u"particularAttributeName", u"");

  m_particular.clear();
  const CKeloString names = GetLocalProfileSectionNames(path);
  const char16_t* const end = names.GetString() + names.GetLength();
  // The section names follow one another, each ended by a zero, and an empty name or the end of
  // the buffer stops the walk. For "A", "BC" the first length is 1 and section moves on by 2, past
  // the zero, to "BC".
  for (const char16_t* section = names.GetString(); section < end && *section;) {
    size_t length = 0;
    while (section + length < end && section[length]) ++length;
    const std::u16string name(section, length);
    section += length + 1;
    // Only sections named after a field of the table hold per-value styles; the others, such as
    // the default section when no field bears its name, are passed over.
    if (find_field_desc(atr_bytes(*this, name.c_str()).c_str()) < 0) continue;
    int count = GetLocalProfileInt(path, name.c_str(), u"count", 0);
    if (count <= 0) continue;
    // A count above the keys the section holds is cut to them: no loop over
    // values that cannot be there.
    const CKeloString keys = GetLocalProfileKeyNames(path, name.c_str());
    int key_count = 0;
    // Each zero ends one key name. This is only an upper bound on the values, since one value may
    // have several keys: a count of 5000 in a section of 9 keys is cut to 9.
    for (int i = 0; i < keys.GetLength(); ++i)
      if (keys[i] == 0) ++key_count;
    count = std::min(count, key_count);
    ParticularAttribute& entry = m_particular[name];
    for (int i = 0; i < count; ++i) {
      CKeloString value = GetLocalProfileString(path, name.c_str(), indexed(u"value", i), u"");
      value.Trim();
      // A blank value is skipped but i still advances, so later values keep the index their keys
      // carry in the file.
      if (value.IsEmpty()) continue;
      entry.values.push_back(atr_bytes(*this, value));
      const char* bytes = entry.values.back().c_str();
      auto it = entry.styles.find(bytes);
      // A value listed twice finds the style it already has, which is then reset and reloaded
      // below, so the later index decides both its look and its key.
      if (it == entry.styles.end()) it = entry.styles.emplace(bytes, ParticularStyle()).first;
      ParticularStyle& style = it->second;
      // Start from the defaults just read, so a value that sets only fillColor3 takes its lines
      // and points from the layer.
      style.line_style = d.line_style;
      style.line_width = d.line_width;
      style.line_color = d.line_color;
      style.fill_color = d.fill_color;
      style.point_color = d.point_color;
      style.point_frame_color = d.point_frame_color;
      style.marker_type = d.marker_type;
      style.marker_size = d.marker_size;
      load_attributes(path, name.c_str(), i, style);
      // The key comes from the index in the file; legend items receive the same key and use it to
      // switch their value's objects.
      style.key = style_key_of_index(i);
    }
  }
  return true;
}

// Writes the default section alone; the per-value sections and particularAttributeName are not
// touched here.
bool Shape::save_attributes(const pathname& path) {
  WriteLocalProfileColor(path, default_section, u"lineColor", m_line_style->color);
  WriteLocalProfileInt(path, default_section, u"lineWidth", m_line_style->code2);
  WriteLocalProfileInt(path, default_section, u"lineStyle", m_line_style->code1);
  WriteLocalProfileColor(path, default_section, u"fillColor", m_fill_style->color);
  WriteLocalProfileColor(path, default_section, u"pointColor", *m_point_color);
  WriteLocalProfileColor(path, default_section, u"pointFrameColor", m_point_frame_color);
  WriteLocalProfileInt(path, default_section, u"pointMarkerType", m_point_marker_type);
  WriteLocalProfileInt(path, default_section, u"pointMarkerSize", m_point_marker_size);
  WriteLocalProfileInt(path, default_section, u"fitMode", m_fit_mode);
  return true;
}

// Saves beside the layer's file, so a layer without a file name or one that came from a URL
// returns false. True also covers the case where saving is turned off or nothing has changed.
bool Shape::save_attributes() {
  if (m_filename->empty() || m_source_scheme == source_url) return false;
  if (m_save_projection && m_cs_changed) save_projection_file();
  if (!m_save_attributes || !m_attributes_changed) return true;
  save_attributes(pathname(*m_filename).append_suffix(u".atr", true));
  m_attributes_changed = false;
  return true;
}

bool Shape::save_projection_file() {
  if (m_filename->empty() || m_source_scheme == source_url) return false;
  const OGC::WKT::CoordinateSystem wkt(m_cs);
  if (!wkt.save(pathname(*m_filename).append_suffix(u".prj", true))) return false;
  // Reached only after a successful write; a failed one leaves the flag set, so the next
  // save_attributes() tries again.
  m_cs_changed = false;
  return true;
}

// ---- styles ----

void Shape::attributes_modified() {
  // The setters call this last, once the new value is stored, so the tree item is redrawn from the
  // current style.
  m_attributes_changed = true;
  redraw_tree_item();
}

// An equal style returns early and leaves the changed flag alone. Otherwise the member is updated
// even when no drawing object exists yet, and whichever of the two exist are told as well.
void Shape::set_line_style(const shape_line_style& style) {
  if (style.code1 == m_line_style->code1 && style.code2 == m_line_style->code2 && same(style.color, m_line_style->color))
    return;
  *m_line_style = style;
  if (m_shape) m_shape->set_linestyle(nullptr, style);
  if (m_polylines) m_polylines->set_linestyle(nullptr, style);
  attributes_modified();
}

void Shape::set_fill_style(const shape_fill_style& style) {
  if (style.code1 == m_fill_style->code1 && style.code2 == m_fill_style->code2 && same(style.color, m_fill_style->color))
    return;
  *m_fill_style = style;
  if (m_shape) m_shape->set_fillstyle(nullptr, style);
  if (m_polylines) m_polylines->set_fillstyle(nullptr, style);
  attributes_modified();
}

// Point settings reach the drawing through update_point_style(), which must run after the member
// is assigned; the three setters that follow keep the same order.
void Shape::set_point_color(const color_4<unsigned char>& color) {
  if (same(color, *m_point_color)) return;
  *m_point_color = color;
  update_point_style();
  attributes_modified();
}

void Shape::set_point_frame_color(const color_4<unsigned char>& color) {
  if (same(color, m_point_frame_color)) return;
  m_point_frame_color = color;
  update_point_style();
  attributes_modified();
}

void Shape::set_point_marker_type(int type) {
  if (type == m_point_marker_type) return;
  m_point_marker_type = type;
  update_point_style();
  attributes_modified();
}

void Shape::set_point_marker_size(int size) {
  if (size == m_point_marker_size) return;
  m_point_marker_size = size;
  update_point_style();
  attributes_modified();
}

// ---- drawing parameters ----

void Shape::init(CShapeParams& params) const {
  params.styles = nullptr;
  // The offset and the styles are set together or not at all: -1 with null styles means that every
  // object takes the default style.
  params.field_offset = -1;
  const int field = find_field_desc(atr_bytes(*this, m_particular_name).c_str());
  if (field >= 0) {
    const auto it = m_particular.find(std::u16string(m_particular_name.GetString(), size_t(m_particular_name.GetLength())));
    if (it != m_particular.end()) {
      params.styles = &it->second.styles;
      params.field_offset = m_fields[size_t(field)].offset;
    }
  }
  ParticularStyle& d = params.default_style;
  d.line_style = m_line_style->code1;
  d.line_width = m_line_style->code2;
  d.line_color = m_line_style->color;
  d.fill_code_a = m_fill_style->code1;
  d.fill_code_b = m_fill_style->code2;
  d.fill_color = m_fill_style->color;
  d.point_color = *m_point_color;
  d.point_frame_color = m_point_frame_color;
  d.marker_type = m_point_marker_type;
  d.marker_size = m_point_marker_size;
  // The default style has no key, which sets it apart from the per-value styles, whose keys come
  // from their index.
  d.key = nullptr;
  params.fit_mode = m_fit_mode;
}

void Shape::convert_objects() {
  CShapeParams params;
  // One converter, set up from the layer's coordinate system, and one set of styles serve all the
  // objects.
  params.converter.init(m_cs, true);
  init(params);
  for (const auto& object : m_objects) object->convert(params);
}

bool Shape::get_bounds(latlon_range& range) const {
  // The range starts out invalid and the objects extend it, so a layer without objects returns
  // false.
  range.invalidate();
  for (const auto& object : m_objects) object->update_bounds(range);
  return range.is_bvalid();
}

// ---- legend and visibility ----

bool Shape::GeometryTypeAndColor(GeometryType& type, uint32_t& rgb) const {
  // Each shape type has its own bit in m_type_bits. The tests below compare the whole mask, so a
  // layer that mixes polylines with polygons, or even polylines with polylinez, matches none of
  // them and returns false with type and rgb untouched.
  constexpr int32_t point = 1 << shape_point, line = 1 << shape_polyline, linez = 1 << shape_polylinez,
                    polygon = 1 << shape_polygon, polygonz = 1 << shape_polygonz;
  if (m_type_bits == point) {
    type = geometry_point_marker;
    rgb = rgb_of(*m_point_color);
  } else if (m_type_bits == line || m_type_bits == linez) {
    type = geometry_line_string;
    rgb = rgb_of(m_line_style->color);
  } else if (m_type_bits == polygon || m_type_bits == polygonz) {
    type = geometry_polygon;
    rgb = rgb_of(m_fill_style->color);
  } else {
    return false;
  }
  return true;
}

bool Shape::IconImageIndex(bool, const IconIndices& icons, int& index) const {
  GeometryType type;
  uint32_t rgb;
  index = GeometryTypeAndColor(type, rgb) ? -1 : icons.index[4];  // else the layer icon
  return true;
}

void Shape::init_legend() {
  // Cleared before any early return, so old items do not outlive a change to a field without
  // styles.
  m_legends.clear();
  GeometryType type = geometry_point;
  uint32_t rgb = 0;
  // The value -1 matches none of the geometry tests in the loop, so the items of a mixed layer all
  // stay white.
  if (!GeometryTypeAndColor(type, rgb)) type = GeometryType(-1);
  if (find_field_desc(atr_bytes(*this, m_particular_name).c_str()) < 0) return;
  const auto it = m_particular.find(std::u16string(m_particular_name.GetString(), size_t(m_particular_name.GetLength())));
  if (it == m_particular.end()) return;
  for (const auto& [value, style] : it->second.styles) {
    uint32_t color = 0xFFFFFF;
    if (type == geometry_line_string) color = rgb_of(style.line_color);
    else if (type == geometry_polygon) color = rgb_of(style.fill_color);
    else if (type == geometry_point_marker) color = rgb_of(style.point_color);
    m_legends.emplace_back(new CKeloShapeLegendImpl(table_text(value), this, color, type, style.key));
  }
}

// Switches the layer's own drawing without touching the legend items, which lets a single item's
// change update the layer without resetting its neighbours.
void Shape::set_shape_visible(bool visible) {
  m_visible = visible;
  if (m_shape) m_shape->set_visible(visible);
  if (m_points) m_points->set_visible(visible);
  if (m_polylines) m_polylines->set_visible(visible);
}

void Shape::set_visible(bool visible) {
  set_shape_visible(visible);
  for (const auto& legend : m_legends) legend->set_visible(visible);
}

// Takes either the layer itself or one of its legend items. The search through m_legends turns
// away an item that belongs to another layer.
void Shape::set_visible(CKeloShapeItemImpl* item, bool visible) {
  if (item == this) {
    set_visible(visible);
    return;
  }
  auto* legend = dynamic_cast<CKeloShapeLegendImpl*>(item);
  if (!legend) return;
  const auto it = std::find_if(m_legends.begin(), m_legends.end(),
                               [&](const intrusive_ptr<CKeloShapeLegendImpl>& l) { return l.get() == legend; });
  if (it == m_legends.end()) return;
  legend->set_visible(visible);
  // The layer stays visible while at least one item is: of three items, hiding two leaves it shown
  // and hiding the third hides it.
  bool any = false;
  for (const auto& l : m_legends) any = any || l->IsVisible();
  set_shape_visible(any);
}

// Passes the change on to the objects, which get the key to tell whether it concerns them.
void Shape::update_visible(bool visible, const void* key) {
  for (const auto& object : m_objects) object->update_visible(visible, key);
}

bool CKeloShapeLegendImpl::IconImageIndex(bool, const IconIndices&, int& index) const {
  index = -1;
  return true;
}

bool CKeloShapeLegendImpl::GeometryTypeAndColor(GeometryType& type, uint32_t& rgb) const {
  type = m_type;
  rgb = m_color;
  return true;
}

// The flag is recorded even without an owner. With one, the change goes to whichever drawing
// objects exist and then to the layer's objects, all under this item's key.
void CKeloShapeLegendImpl::set_visible(bool visible) {
  if (visible == m_visible) return;
  m_visible = visible;
  if (!m_owner) return;
  if (m_owner->m_shape) m_owner->m_shape->set_item_visible(m_key, visible);
  if (m_owner->m_points) m_owner->m_points->set_item_visible(m_key, visible);
  if (m_owner->m_polylines) m_owner->m_polylines->set_item_visible(m_key, visible);
  m_owner->update_visible(visible, m_key);
}

}  // namespace Kelo::SHP
