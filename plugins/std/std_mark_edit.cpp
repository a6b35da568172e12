#include "plugins/std/std_mark_edit.h"

#include "ui/gis/kml/kml_extended_data.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_plugin {

using namespace Kelo;

KML::Point* MarkPoint(const KML::Feature* feature) {
  const auto* mark = dynamic_cast<const KML::Placemark*>(feature);
  return mark ? dynamic_cast<KML::Point*>(mark->geometry.get()) : nullptr;
}

void LoadAttributeDialog(KML::Kml& kml, const KML::Feature& feature, CKmlAttributeDialog& d) {
  d.m_name = feature.name;
  if (d.m_name.IsEmpty() && kml.feature().get() == &feature) d.m_name = kml.filename().filename().string();
  d.m_description = feature.description;
  d.m_hasIcon = false;
  d.m_files.clear();
  for (const auto& data : feature.extended_data) {
    if (!data) continue;
    for (const auto& custom : data->custom_data)
      if (custom && custom->tag() == KML::CustomData::m_embeded_tag && !custom->value.IsEmpty())
        d.m_files.push_back(custom->value);
  }
  const KML::Point* point = MarkPoint(&feature);
  if (!point) return;
  d.m_hasIcon = true;
  KML::KmlIconAttributes icon;
  icon.hot_spot = d.m_hotSpot;
  kml.get_icon_attributes(point, icon);
  d.m_iconColor = icon.icon_color;
  d.m_iconScale = icon.icon_scale;
  d.m_textColor = icon.label_color;
  d.m_textScale = icon.label_scale;
  d.m_href = icon.icon_href;
  d.m_hotSpot = icon.hot_spot;
}

intrusive_ptr<KML::Placemark> NewMark(const CKmlAttributeDialog& d, const latlon& position) {
  intrusive_ptr<KML::Placemark> mark(new KML::Placemark);
  mark->name = d.m_name;
  mark->description = d.m_description;
  intrusive_ptr<KML::Point> point(new KML::Point);
  point->coordinates.push_back(latlonalt(position, 0.0));
  mark->geometry = point;
  ApplyMarkStyle(*mark, d);
  return mark;
}

void ApplyMarkStyle(KML::Placemark& mark, const CKmlAttributeDialog& d) {
  intrusive_ptr<KML::Style> style;
  for (const auto& selector : mark.style_selectors)
    if (auto* s = dynamic_cast<KML::Style*>(selector.get())) style = intrusive_ptr<KML::Style>(s);
  if (!style) {
    style = intrusive_ptr<KML::Style>(new KML::Style);
    mark.style_selectors.push_back(style);
  }
  if (!style->icon_style) style->icon_style = intrusive_ptr<KML::IconStyle>(new KML::IconStyle);
  KML::IconStyle& icon = *style->icon_style;
  icon.base_color = d.m_iconColor;
  icon.random_color = d.m_iconColor;
  icon.scale = float(d.m_iconScale);
  icon.heading = 0;
  icon.href = d.m_href;
  icon.hot_spot = d.m_hotSpot;
  icon.hot_spot_given = true;
  if (!style->label_style) style->label_style = intrusive_ptr<KML::LabelStyle>(new KML::LabelStyle);
  style->label_style->base_color = d.m_textColor;
  style->label_style->random_color = d.m_textColor;
  style->label_style->scale = float(d.m_textScale);
  if (!style->balloon_style) style->balloon_style = intrusive_ptr<KML::BalloonStyle>(new KML::BalloonStyle);
}

}  // namespace std_plugin
