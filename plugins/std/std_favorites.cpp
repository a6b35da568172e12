/*
 * Keeps named views in a list, moves them between that list and a configuration section, and
 * converts a view to and from the whole numbers a dialog shows. Load and Save share the element
 * and attribute names below, and Save touches the configuration only after a change has set the
 * modified flag. The initial index is a position in items, so code that erases or reorders must
 * adjust it too. Names act as keys: Load and Store look a name up before appending, which keeps
 * either from adding it twice.
 */
#include "plugins/std/std_favorites.h"

#include <algorithm>
#include <cmath>

#include "kernel/dom/dom.h"
#include "kernel/foundation/syslog.h"
#include "kernel/xml/xml_node_access.h"

namespace std_plugin {

using namespace Kelo;

namespace {
constexpr const char16_t* section_name = u"favorites";
constexpr const char16_t* item_name = u"favorite";
constexpr const char16_t* initial_name = u"initialLocation";
}  // namespace

bool CFavoriteList::Load(const xml::CConfiguration& config) {
  const dom::node section = config.getSectionNode(section_name, false);
  if (!section) return false;
  int given = -1;
  if (!CXmlAttributeReader(section).getInt(initial_name, given)) given = -1;
  for (dom::node child = section.first_child(); child; child = child.next_sibling()) {
    if (child.type() != dom::node_element || child.name() != item_name) continue;
    // The try block lies inside the loop, so a favourite that throws is logged and skipped while
    // the ones after it still load.
    try {
      CFavoriteItem item;
      if (!item.view.Load(child)) continue;
      const dom::node attribute = child.attributes().get_named_item(u"name");
      CKeloString name;
      if (!attribute || !attribute.value(name)) continue;
      item.name = TrimFavoriteName(name);
      // A blank name could never be chosen again.
      if (item.name.IsEmpty()) continue;
      // A name met twice keeps the position of its first entry and takes the content of the later
      // one.
      const int at = Find(item.name);
      if (at >= 0)
        items[std::size_t(at)] = item;
      else
        items.push_back(item);
    } catch (const dom::dom_error& e) {
      KeloSysLog(syslog_error, u"load favorites: %s\n", e.text().GetString());
    }
  }
  // The cast turns -1 into 4294967295, so this one comparison rejects negative and too large
  // indexes alike.
  initial = std::uint32_t(given) < items.size() ? given : -1;
  modified = false;
  return true;
}

bool CFavoriteList::Save(xml::CConfiguration& config) {
  if (!modified) return true;
  try {
    // Only the children are cleared here. The section's attributes survive, which is why the
    // initial index has to be removed by name below when it is -1.
    if (const dom::node old = config.getSectionNode(section_name, false))
      while (const dom::node child = old.first_child()) old.remove_child(child);
    const dom::node section = config.getSectionNode(section_name, true);
    if (!section) return false;
    const dom::document doc = config.document();
    CXmlAttributeWriter attributes(doc, section);
    if (initial >= 0)
      attributes.putInt(initial_name, initial);
    else
      section.attributes().remove_named_item(initial_name);
    for (const CFavoriteItem& item : items) {
      const dom::node element = doc.create_element(item_name);
      CXmlAttributeWriter writer(doc, element);
      writer.putString(u"name", item.name.GetString());
      item.view.Save(writer);
      section.append_child(element);
    }
    config.modify(true);
    // Cleared only once everything is written: a save that fails leaves the flag set, and the next
    // call tries again.
    modified = false;
    return true;
  } catch (const dom::dom_error& e) {
    KeloSysLog(syslog_error, u"save favorites: %s\n", e.text().GetString());
    return false;
  }
}

CKeloString TrimFavoriteName(CKeloString name) { return name.Trim(u" \t\n\v\f\r\u3000"); }

int CFavoriteList::Find(const CKeloString& name) const {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name) return int(i);
  return -1;
}

void CFavoriteList::Store(const CKeloString& name, const CKeloViewParameter& view) {
  const int at = Find(name);
  if (at >= 0)
    items[std::size_t(at)].view = view;
  else
    items.emplace_back(view, name);
  // After an append at is still -1, so the last position is taken; the flag is thus set on a
  // replaced view as well as on a new one.
  items[std::size_t(at >= 0 ? at : int(items.size()) - 1)].view.EnableIoExtraInfo(true);
  modified = true;
}

void CFavoriteList::Remove(int index) {
  if (index < 0 || std::size_t(index) >= items.size()) return;
  items.erase(items.begin() + index);
  // With initial at 3, removing row 1 moves it to 2, and removing row 3 leaves no initial
  // favourite.
  if (initial == index)
    initial = -1;
  else if (initial > index)
    --initial;
  modified = true;
}

void CFavoriteList::Swap(int a, int b) {
  const int n = int(items.size());
  if (a < 0 || b < 0 || a >= n || b >= n || a == b) return;
  std::swap(items[std::size_t(a)], items[std::size_t(b)]);
  if (initial == a)
    initial = b;
  else if (initial == b)
    initial = a;
  modified = true;
}

std::vector<CFavoriteList::menu_entry> CFavoriteList::MenuEntries(const CKeloString& othersCaption,
                                                                  const CKeloString& noneText) const {
  std::vector<menu_entry> out;
  const int n = std::min<int>(int(items.size()), menu_size);
  if (n == 0) {
    // Offset 0 gives this entry the id of the first favourite. With an empty list
    // update_favorite_item tests 0 < 0 and disables it.
    out.push_back({noneText, 0});
    return out;
  }
  for (int i = 0; i < n; ++i) out.push_back({escape_menu_text(items[std::size_t(i)].name), i});
  // Twenty favourites give sixteen rows and this entry as the seventeenth.
  if (int(items.size()) > menu_size) out.push_back({othersCaption, -1});
  return out;
}

namespace {
constexpr double sphere_radius = 6370000.0;
constexpr double rad_to_deg = 180 / 3.14159265358979323846;

// Rounds halves up and clamps before the cast, since converting a negative double to unsigned is
// undefined. A heading of 359.7 becomes 360 and is then held at 359.
unsigned rounded(double v, double low, double high) {
  const double t = std::trunc(v + 0.5);
  return unsigned(std::clamp(t, low, high));
}
}  // namespace

favorite_fields shown_fields(const CKeloViewParameter& view) {
  const camera_parameter3d& c = view.m_camera;
  favorite_fields f;
  // The camera's altitude includes the sphere's radius: 6371000 is shown as 1000.
  f.altitude = rounded(c.location.alt - sphere_radius, 0, 19110000);
  f.heading = rounded(c.heading.value * rad_to_deg, 0, 359);
  // The two tilts run in opposite directions: a camera tilt of 30 degrees is shown as 60.
  f.tilt = rounded(90 - c.tilt.value * rad_to_deg, 0, 90);
  return f;
}

CKeloViewParameter view_from_fields(const latlon& position, const favorite_fields& fields, const CKeloString& texture,
                                    const CKeloString& vector, int demLevel) {
  CKeloViewParameter v;
  v.EnableIoExtraInfo(true);
  // Undoes shown_fields, apart from what rounding and clamping lost: altitude 1000 becomes
  // 6371000, and tilt 60 becomes 30 degrees, about 0.524 radians.
  v.m_camera.location = latlonalt(position.lat, position.lon, fields.altitude + sphere_radius);
  v.m_camera.heading.value = fields.heading / rad_to_deg;
  v.m_camera.tilt.value = (90.0 - fields.tilt) / rad_to_deg;
  v.m_camera.fovy.value = 60;
  v.m_textureCategory = texture;
  v.m_vectorCategory = vector;
  v.m_demLevel = demLevel;
  v.m_zScale = 1;
  v.m_surfaceAlpha = 1.0f;
  v.Validate();
  return v;
}

CKeloString escape_menu_text(const CKeloString& text) {
  CKeloString out = text;
  out.Replace(u"&", u"&&");
  return out;
}

}  // namespace std_plugin
