/*
 * Moves mark values between the properties dialog and a KML feature. LoadAttributeDialog reads a
 * feature into the dialog; ApplyMarkStyle writes the icon and label values back, and NewMark ends
 * with the same call, so new and edited marks get their style one way. Imported marks hold a
 * single style object in common, so it is swapped for a copy before the first write; otherwise
 * changing one mark would recolour its whole import.
 */
#include "plugins/std/std_mark_edit.h"

#include "plugins/std/std_mark_import.h"
#include "ui/gis/kml/kml_extended_data.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_plugin {

using namespace Kelo;

// A null feature passes through both casts and gives null. The geometry keeps ownership, so the
// pointer lasts only as long as the mark holds that geometry.
KML::Point* MarkPoint(const KML::Feature* feature) {
  const auto* mark = dynamic_cast<const KML::Placemark*>(feature);
  return mark ? dynamic_cast<KML::Point*>(mark->geometry.get()) : nullptr;
}

void LoadAttributeDialog(KML::Kml& kml, const KML::Feature& feature, CKmlAttributeDialog& d) {
  d.m_name = feature.name;
  if (d.m_name.IsEmpty() && kml.feature().get() == &feature) d.m_name = kml.filename().filename().string();
  d.m_description = feature.description;
  // Cleared before anything is read, since a feature without a point returns early below and
  // leaves the dialog's colour, scale and icon values as they were.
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
  // The dialog's current hot spot goes in as the starting value, since the whole field is copied
  // back at the end.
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

namespace {

void copy_color_style(const KML::ColorStyle& from, KML::ColorStyle& to) {
  to.id = from.id;
  to.base_color = from.base_color;
  to.random_color = from.random_color;
  to.colorMode = from.colorMode;
}

// A style of the mark's own in place of the one its import shares: the
// icon and label parts, which change here, are copies; the rest stays
// shared.
intrusive_ptr<KML::Style> own_copy(const shared_mark_style& shared) {
  // A plain Style, not another shared_mark_style: the next ApplyMarkStyle then finds no shared
  // type and edits this one in place.
  intrusive_ptr<KML::Style> style(new KML::Style);
  style->id = shared.id;
  if (const KML::IconStyle* from = shared.icon_style.get()) {
    style->icon_style = intrusive_ptr<KML::IconStyle>(new KML::IconStyle);
    KML::IconStyle& to = *style->icon_style;
    copy_color_style(*from, to);
    to.scale = from->scale;
    to.heading = from->heading;
    to.href = from->href;
    to.hot_spot = from->hot_spot;
    to.hot_spot_given = from->hot_spot_given;
  }
  if (const KML::LabelStyle* from = shared.label_style.get()) {
    style->label_style = intrusive_ptr<KML::LabelStyle>(new KML::LabelStyle);
    copy_color_style(*from, *style->label_style);
    style->label_style->scale = from->scale;
  }
  // These four stay common with the import's other marks, so code that comes to write into one of
  // them must copy it here first.
  style->line_style = shared.line_style;
  style->poly_style = shared.poly_style;
  style->balloon_style = shared.balloon_style;
  style->list_style = shared.list_style;
  return style;
}

}  // namespace

void ApplyMarkStyle(KML::Placemark& mark, const CKmlAttributeDialog& d) {
  intrusive_ptr<KML::StyleSelector>* slot = nullptr;
  // The search runs on after a match, so the last one wins: of two inline styles at 0 and 2, slot
  // ends on 2.
  for (auto& selector : mark.style_selectors)
    if (dynamic_cast<KML::Style*>(selector.get())) slot = &selector;
  if (!slot) {
    mark.style_selectors.push_back(intrusive_ptr<KML::StyleSelector>(new KML::Style));
    // Points into the vector, so nothing may be added to style_selectors while slot is in use.
    slot = &mark.style_selectors.back();
  } else if (const auto* shared = dynamic_cast<const shared_mark_style*>(slot->get())) {
    *slot = own_copy(*shared);
  }
  // The cast holds on each path: slot was matched as a Style, newly made as one, or replaced by
  // own_copy's result.
  KML::Style* style = static_cast<KML::Style*>(slot->get());
  if (!style->icon_style) style->icon_style = intrusive_ptr<KML::IconStyle>(new KML::IconStyle);
  KML::IconStyle& icon = *style->icon_style;
  icon.base_color = d.m_iconColor;
  icon.random_color = d.m_iconColor;
  icon.scale = float(d.m_iconScale);
  // The dialog carries no heading, so applying it turns a rotated icon back to 0.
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
