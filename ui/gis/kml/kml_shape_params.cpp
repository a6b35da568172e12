#include "ui/gis/kml/kml_shape_params.h"

#include <unordered_set>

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

// Style maps may refer to each other, or to themselves, in a loop, and a map
// whose pairs both name the next map doubles the work at every step. Within
// one lookup each selector applies once (the visited set), and lookups nested
// deeper than any sensible document stop there.
constexpr int kMaxNestedLookups = 32;
thread_local int t_nested = 0;
thread_local std::unordered_set<const StyleSelector*> t_applied;

template <class Record>
void apply_url(Record& record, const CKeloString& url) {
  if (url.IsEmpty() || url[0] != u'#' || !record.styles || t_nested >= kMaxNestedLookups) return;
  // The record may lose its table while the selector applies: hold it.
  intrusive_ptr<style_table> table = record.styles;
  const std::u16string_view id(url.GetString() + 1, size_t(url.GetLength() - 1));
  const StyleSelector* selector = table->find(id);
  if (!selector) return;
  if (t_nested == 0) t_applied.clear();
  if (!t_applied.insert(selector).second) return;
  ++t_nested;
  try {
    selector->update_style(record);
  } catch (...) {
    --t_nested;
    throw;
  }
  --t_nested;
}

}  // namespace

void apply_style_url(CShapeParams& params, const CKeloString& url) { apply_url(params, url); }
void apply_style_url(CListStyles& styles, const CKeloString& url) { apply_url(styles, url); }

}  // namespace Kelo::KML
