// Reading, writing, counting, style resolution, drawing, visibility and
// searches of the features.
#include "ui/gis/kml/kml_features.h"

#include "draw/gls_compound.h"
#include "kernel/xml/xml_value_forms.h"

namespace Kelo::KML {
namespace {

using node_text = xml::textNodeValue;

template <class T, class P>
void parse_new(const dom::node& child, P& target) {
  intrusive_ptr<T> object(new T);
  object->parse(child);
  target = object;
}

template <class T, class V>
void parse_append(const dom::node& child, V& list) {
  intrusive_ptr<T> object(new T);
  object->parse(child);
  list.push_back(object);
}

// Enters the identified selectors into a private copy of the record's style
// table, so they reach only this document's descendants; then the
// document's styleUrl, then its selectors without id.
template <class Record>
void document_update_style(const Feature& document, Record& record) {
  bool copied = false;
  for (const auto& selector : document.style_selectors) {
    if (selector->id.IsEmpty()) continue;
    if (!copied) {
      record.styles = record.styles ? record.styles->copy() : intrusive_ptr<style_table>(new style_table);
      copied = true;
    }
    record.styles->entries[selector->id] = selector;
  }
  apply_style_url(record, document.styleUrl);
  for (const auto& selector : document.style_selectors)
    if (selector->id.IsEmpty()) selector->update_style(record);
}

}  // namespace

// ---- Feature ----------------------------------------------------------------

void Feature::parse_element(const dom::node& child, const CKeloString& element) {
  if (element == u"name") {
    name = child.text();
  } else if (element == u"visibility") {
    parse_boolean(visibility, node_text(child));
  } else if (element == u"open") {
    parse_boolean(open, node_text(child));
  } else if (element == u"address") {
    address = child.text();
  } else if (element == u"Snippet") {
    snippet = child.text();
    node_text lines(child.attributes(), u"maxLines");
    if (lines.text()) parse_integer(snippet_lines, lines.text());
  } else if (element == u"description") {
    description = child.text();
  } else if (element == u"Camera") {
    parse_new<Camera>(child, view);
  } else if (element == u"LookAt") {
    parse_new<LookAt>(child, view);
  } else if (element == u"styleUrl") {
    styleUrl = child.text();
  } else if (element == u"Style") {
    parse_append<Style>(child, style_selectors);
  } else if (element == u"StyleMap") {
    parse_append<StyleMap>(child, style_selectors);
  } else if (element == u"Region") {
    parse_new<Region>(child, region);
  } else if (element == u"ExtendedData") {
    parse_append<ExtendedData>(child, extended_data);
  } else {
    Object::parse_element(child, element);
  }
}

void Feature::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Object::save_elements(out, progress);
  append_text(out, u"name", name);
  if (!visibility) append_element(out, u"visibility", u"0");
  if (open) append_element(out, u"open", u"1");
  append_text(out, u"address", address);
  if (!snippet.IsEmpty() || snippet_lines != 2) {
    out.start_element(u"Snippet");
    if (snippet_lines != 2) {
      CKeloString lines;
      lines.Format(u"%d", snippet_lines);
      out.attribute(u"maxLines", lines.view());
    }
    out.text(snippet.view());
    out.end_element();
  }
  append_text(out, u"description", description);
  if (view) view->save(out, progress);
  append_text(out, u"styleUrl", styleUrl);
  for (const auto& selector : style_selectors) selector->save(out, progress);
  if (region) region->save(out, progress);
  for (const auto& data : extended_data) data->save(out, progress);
}

void Feature::count_objects(uint64_t& count) const {
  Object::count_objects(count);
  if (view) view->count_objects(count);
  for (const auto& selector : style_selectors) selector->count_objects(count);
  if (region) region->count_objects(count);
  for (const auto& data : extended_data) data->count_objects(count);
}

void Feature::update_style(CListStyles& styles) const {
  apply_style_url(styles, styleUrl);
  for (const auto& selector : style_selectors) selector->update_style(styles);
}

void Feature::update_style(CShapeParams& params) const {
  if (params.view) params.visible = visibility;
  apply_style_url(params, styleUrl);
  for (const auto& selector : style_selectors) selector->update_style(params);
  if (params.view) balloon_style = params.balloon_style;
}

void Feature::set_visible(gls_compound*, bool visible) { visibility = visible; }

bool Feature::update_radio(gls_compound*, const intrusive_ptr<Feature>&) { return false; }

bool Feature::is_descendant(const intrusive_ptr<Feature>& feature) const { return feature.get() == this; }

bool Feature::find_name(const void*, CKeloString&) const { return false; }

bool Feature::WalkGeometries(const Geometry::walker&) const { return true; }

bool Feature::IconImageIndex(bool open_state, const IconIndices& indices, int& index) const {
  index = open_state ? open_image(indices) : close_image(indices);
  return true;
}

void Feature::update_LOD(CShapeParams& params) const {
  if (region) region->update_LOD(params);
}

bool Feature::lookat(const intrusive_ptr<view3d>& target, bool animate) const {
  if (view && view->lookat(target, animate)) return true;
  latlon_range range;
  range.invalidate();
  get_bounds(range);
  if (range.min.lat > range.max.lat || !target) return false;
  if (range.min == range.max) range.inflate(single_point_margin, single_point_margin);
  return target->move_range(range, view3d::fit_factor, animate, true, -2);
}

bool Feature::has_balloon_extended_data() const {
  for (const auto& data : extended_data)
    if (data->has_balloon_entries()) return true;
  return false;
}

bool Feature::is_sensitive() const {
  return !description.IsEmpty() || has_balloon_extended_data() || (balloon_style && !balloon_style->text.IsEmpty());
}

// ---- Container ----------------------------------------------------------------

void Container::parse_element(const dom::node& child, const CKeloString& element) {
  if (element == u"Placemark")
    parse_append<Placemark>(child, children);
  else if (element == u"Document")
    parse_append<Document>(child, children);
  else if (element == u"Folder")
    parse_append<Folder>(child, children);
  else
    Feature::parse_element(child, element);
}

void Container::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Feature::save_elements(out, progress);
  for (const auto& child : children) child->save(out, progress);
}

void Container::count_objects(uint64_t& count) const {
  Feature::count_objects(count);
  for (const auto& child : children) child->count_objects(count);
}

void Container::create_shape(const CShapeParams& params) const {
  CShapeParams mine(params);
  update_LOD(mine);
  for (const auto& child : children) {
    CShapeParams resolved(mine);
    child->update_style(resolved);
    child->create_shape(resolved);
  }
}

void Container::get_bounds(latlon_range& range) const {
  for (const auto& child : children) child->get_bounds(range);
}

bool Container::get_location(latlonalt& position) const {
  bool found = false;
  for (const auto& child : children) found = child->get_location(position) || found;
  return found;
}

void Container::set_visible(gls_compound* compound, bool visible) {
  Feature::set_visible(compound, visible);
  for (const auto& child : children) child->set_visible(compound, visible);
}

bool Container::update_radio(gls_compound* compound, const intrusive_ptr<Feature>& shown) {
  bool changed = false;
  int radios = 0;
  Feature* holder = nullptr;
  Feature* last_visible = nullptr;
  for (const auto& child : children) {
    if (child->update_radio(compound, shown)) changed = true;
    if (!child->IsRadio()) continue;
    ++radios;
    if (shown && !holder && child->is_descendant(shown)) holder = child.get();
    if (child->IsVisible()) last_visible = child.get();
  }
  if (radios < 2) return changed;
  Feature* keep = holder ? holder : last_visible;
  for (const auto& child : children)
    if (child->IsRadio() && child.get() != keep) child->set_visible(compound, false);
  return true;
}

bool Container::is_descendant(const intrusive_ptr<Feature>& feature) const {
  if (feature.get() == this) return true;
  for (const auto& child : children)
    if (child->is_descendant(feature)) return true;
  return false;
}

bool Container::find_name(const void* identity, CKeloString& out) const {
  for (const auto& child : children)
    if (child->find_name(identity, out)) return true;
  return false;
}

bool Container::WalkGeometries(const Geometry::walker& fn) const {
  for (const auto& child : children) {
    Geometry::walker copy = fn;
    if (!child->WalkGeometries(copy)) return false;
  }
  return true;
}

intrusive_ptr<Feature> Container::find_feature(const CKeloString& wanted) const {
  for (const auto& child : children)
    if (child->name == wanted) return child;
  return {};
}

// ---- Document -----------------------------------------------------------------

void Document::parse_element(const dom::node& child, const CKeloString& element) {
  if (element == u"Schema")
    parse_append<Schema>(child, schemas);
  else
    Container::parse_element(child, element);
}

void Document::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Container::save_elements(out, progress);
  for (const auto& schema : schemas) schema->save(out, progress);
}

void Document::count_objects(uint64_t& count) const {
  Container::count_objects(count);
  for (const auto& schema : schemas) schema->count_objects(count);
}

void Document::update_style(CListStyles& styles) const { document_update_style(*this, styles); }

void Document::update_style(CShapeParams& params) const { document_update_style(*this, params); }

intrusive_ptr<Schema> Document::find_schema(const char16_t* wanted) const {
  for (const auto& schema : schemas)
    if (schema->id == wanted) return schema;
  return {};
}

// ---- Placemark ----------------------------------------------------------------

void Placemark::parse_element(const dom::node& child, const CKeloString& element) {
  if (intrusive_ptr<Geometry> g = parse_geometry(child, element))
    geometry = g;
  else
    Feature::parse_element(child, element);
}

void Placemark::save_elements(dom::element_writer& out, progress_sink* progress) const {
  Feature::save_elements(out, progress);
  if (geometry) geometry->save(out, progress);
}

void Placemark::count_objects(uint64_t& count) const {
  Feature::count_objects(count);
  if (geometry) geometry->count_objects(count);
}

void Placemark::create_shape(const CShapeParams& params) const {
  if (!geometry) return;
  if (params.target && params.target != geometry.get()) return;
  if (!params.compound) {
    if (params.target) throw CShapeParams(params);
    return;
  }
  // Only a region changes the parameters: without one they go on as they
  // are, saving a copy per placemark.
  if (!region) {
    geometry->create_shape(params, this, name.GetString());
    return;
  }
  CShapeParams mine(params);
  update_LOD(mine);
  geometry->create_shape(mine, this, name.GetString());
}

void Placemark::get_bounds(latlon_range& range) const {
  if (geometry) geometry->get_bounds(range);
}

bool Placemark::get_location(latlonalt& position) const { return geometry && geometry->get_location(position); }

int Placemark::open_image(const IconIndices& indices) const {
  return geometry ? geometry->icon_image(indices) : indices.index[0];
}

void Placemark::set_visible(gls_compound* compound, bool visible) {
  if (visible == visibility) return;
  visibility = visible;
  if (geometry && compound) compound->set_item_visible(this, visible);
}

bool Placemark::find_name(const void* identity, CKeloString& out) const {
  if (identity != static_cast<const void*>(this)) return false;
  out = name;
  return true;
}

bool Placemark::WalkGeometries(const Geometry::walker& fn) const {
  return geometry ? geometry->WalkGeometries(this, fn) : true;
}

bool Placemark::GeometryTypeAndColor(GeometryType& type, uint32_t& color) const {
  if (!geometry) return false;
  type = geometry->type();
  color = geometry->icon_color();
  return true;
}

}  // namespace Kelo::KML
