#include "ui/gis/kml/kml_shape_params.h"

#include "ui/gis/kml/kml_styles.h"

namespace Kelo::KML {

StyleSelector::~StyleSelector() = default;

intrusive_ptr<style_table> style_table::copy() const {
  intrusive_ptr<style_table> t(new style_table);
  t->entries = entries;
  return t;
}

const StyleSelector* style_table::find(std::u16string_view id) const {
  auto it = entries.find(id);
  return it == entries.end() ? nullptr : it->second.get();
}

CShapeParams::CShapeParams(gls_compound* c, KmlImageLoader* i, const intrusive_ptr<view3d>& v, const Geometry* t)
    : compound(c), icons(i), view(v), target(t) {
  IconStyle::init_hotspot(hot_spot);
}

CShapeParams::CShapeParams(const CShapeParams&) = default;
CShapeParams& CShapeParams::operator=(const CShapeParams&) = default;
CShapeParams::~CShapeParams() = default;

namespace {

// Style maps may refer to each other, or to themselves, in a loop: lookups
// nested deeper than any sensible document stop there.
constexpr int kMaxNestedLookups = 32;
thread_local int t_nested = 0;

template <class Record>
void apply_url(Record& record, const CKeloString& url) {
  if (url.IsEmpty() || url[0] != u'#' || !record.styles || t_nested >= kMaxNestedLookups) return;
  // The record may lose its table while the selector applies: hold it.
  intrusive_ptr<style_table> table = record.styles;
  const std::u16string_view id(url.GetString() + 1, size_t(url.GetLength() - 1));
  if (const StyleSelector* selector = table->find(id)) {
    ++t_nested;
    selector->update_style(record);
    --t_nested;
  }
}

}  // namespace

void apply_style_url(CShapeParams& params, const CKeloString& url) { apply_url(params, url); }
void apply_style_url(CListStyles& styles, const CKeloString& url) { apply_url(styles, url); }

}  // namespace Kelo::KML
