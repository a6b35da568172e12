// Saved camera views of the 3-D map (see view_parameters.h).
#include "kernel/data/view_parameters.h"

#include "kernel/xml/xml_document.h"

namespace Kelo {

// Copies the state of a live 3-D view into plain values and XML attributes and puts it back. For
// one pane, Init fills the values from the view and the dataset names, Save and Load carry them
// through attributes, and MoveTo turns the stored names back into indexes and applies them. The
// four-pane class runs these steps pane by pane and adds the pane style. A valid flag links them:
// Init and Load set it, and Save and MoveTo refuse a view without it. Categories travel by name,
// so a saved view does not depend on the index a category has.
view3d::~view3d() = default;
view_category_source::~view_category_source() = default;

CKeloViewParameter::CKeloViewParameter() = default;

CKeloViewParameter::CKeloViewParameter(const camera_parameter3d& camera, const char16_t* textureCategory,
                                       const char16_t* vectorCategory, int demLevel)
    : m_camera(camera), m_textureCategory(textureCategory), m_vectorCategory(vectorCategory), m_demLevel(demLevel),
      m_valid(true) {}

namespace {

// A text attribute: present (also empty) or not.
bool GetText(const CXmlAttributeReader& reader, const char16_t* name, CKeloString& out) {
  xml::textNodeValue value;
  reader._Init(value, name);
  // A null text means the attribute is missing and makes Load fail. An empty one passes, since
  // Init stores an empty name when no category applies.
  if (!value.text()) return false;
  out = value.text();
  return true;
}

}  // namespace

bool CKeloViewParameter::Load(const CXmlAttributeReader& reader) {
  // Members read before a failing attribute keep their new values; only the flag tells that the
  // set is incomplete.
  m_valid = reader.getLatLonAlt(u"location", m_camera.location) && reader.getAngle2d(u"tilt", m_camera.tilt) &&
            reader.getAngle2d(u"heading", m_camera.heading) && reader.getDegree2d(u"fovy", m_camera.fovy) &&
            GetText(reader, u"textureCategory", m_textureCategory) &&
            GetText(reader, u"vectorCategory", m_vectorCategory) && reader.getInt(u"demLevel", m_demLevel);
  // The results are ignored, so a view saved without these two attributes still loads as valid.
  if (m_extraInfo) {
    reader.getFloat(u"surfaceAlpha", m_surfaceAlpha);
    reader.getInt(u"zScale", m_zScale);
  }
  return m_valid;
}

bool CKeloViewParameter::Load(const dom::node& node) { return Load(CXmlAttributeReader(node)); }

bool CKeloViewParameter::Save(CXmlAttributeWriter& writer) const {
  if (!m_valid) return false;
  writer.putLatLonAlt(u"location", m_camera.location);
  writer.putAngle2d(u"tilt", m_camera.tilt);
  writer.putAngle2d(u"heading", m_camera.heading);
  writer.putDegree2d(u"fovy", m_camera.fovy);
  writer.putString(u"textureCategory", m_textureCategory.GetString());
  writer.putString(u"vectorCategory", m_vectorCategory.GetString());
  writer.putInt(u"demLevel", m_demLevel);
  if (m_extraInfo) {
    writer.putFloat(u"surfaceAlpha", m_surfaceAlpha);
    writer.putInt(u"zScale", m_zScale);
  }
  return true;
}

bool CKeloViewParameter::Save(const dom::document& doc, const dom::node& node) const {
  if (!m_valid) return false;
  CXmlAttributeWriter writer(doc, node);
  return Save(writer);
}

bool CKeloViewParameter::Init(const view_category_source& datasets, const view3d& view, view3d_pane_id pane) {
  if (!view.get_camera(m_camera, pane)) {
    m_valid = false;
    return false;
  }
  const char16_t* texture = datasets.texture_category_name(view.texture_category(pane));
  m_textureCategory = texture ? texture : u"";

  // The first shown vector category, passing over those that start hidden.
  int shown = -1;
  const int count = datasets.vector_category_count();
  for (int i = 0; i < count; ++i) {
    // Category 0 is considered even when it is marked invisible. With three categories where 0 is
    // not shown, 1 is shown but marked invisible and 2 is shown, the loop passes over 1 and picks
    // 2.
    if (i > 0 && datasets.is_vector_category_invisible(i)) continue;
    if (view.is_vector_category_shown(i, pane)) {
      shown = i;
      break;
    }
  }
  const char16_t* vector = shown >= 0 ? datasets.vector_category_name(shown) : nullptr;
  m_vectorCategory = vector ? vector : u"";

  m_demLevel = view.dem_level(pane);
  if (m_extraInfo) {
    m_surfaceAlpha = view.surface_alpha(pane);
    m_zScale = view.z_scale(pane);
  }
  m_valid = true;
  return true;
}

bool CKeloViewParameter::MoveTo(view_category_source& datasets, view3d& view, bool animate, view3d_pane_id pane) const {
  if (!m_valid) return false;
  // An empty name and a name these datasets do not know both end as -1, so a view saved with other
  // datasets can still be applied.
  const int texture = m_textureCategory.IsEmpty() ? -1 : datasets.find_texture_category(m_textureCategory.GetString());
  const int vector = m_vectorCategory.IsEmpty() ? -1 : datasets.find_vector_category(m_vectorCategory.GetString());
  view.set_texture_category(texture, pane);
  // A found category is shown (mode 0); with -1 the call becomes a hide (mode 1).
  datasets.show_vector(view, vector, vector == -1 ? 1 : 0, pane, true);
  view.set_dem_level(m_demLevel, pane);
  view.move_camera(m_camera, animate, 0, 1000, pane, true);
  if (m_extraInfo) {
    view.set_surface_alpha(m_surfaceAlpha, pane);
    view.set_z_scale(m_zScale, pane);
  }
  return true;
}

void CKeloViewParameters::Invalidate() {
  for (CKeloViewParameter& v : m_views) v.Invalidate();
}

void CKeloViewParameters::EnableIoExtraInfo(bool enable) {
  for (CKeloViewParameter& v : m_views) v.EnableIoExtraInfo(enable);
}

namespace {
int PaneIds(const view3d& view, view3d_pane_id (&ids)[4]) {
  // The id array and m_views both hold four entries, so the count is clamped before it bounds a
  // loop: 6 becomes 4 and -1 becomes 0.
  int n = view.pane_ids(ids);
  return n < 0 ? 0 : n > 4 ? 4 : n;
}
}  // namespace

bool CKeloViewParameters::Init(const view_category_source& datasets, const view3d& view) {
  // Panes the view does not have must not keep a view from an earlier call: with one pane, entries
  // 1 to 3 stay invalid and Save writes a single element.
  Invalidate();
  view3d_pane_id ids[4] = {};
  const int n = PaneIds(view, ids);
  for (int k = 0; k < n; ++k) m_views[k].Init(datasets, view, ids[k]);
  m_paneStyle = view.pane_style();
  return true;
}

bool CKeloViewParameters::MoveTo(view_category_source& datasets, view3d& view, bool animate) const {
  // The style goes first because it decides the layout; the pane ids are asked for only
  // afterwards.
  view.set_pane_style(m_paneStyle);
  view3d_pane_id ids[4] = {};
  const int n = PaneIds(view, ids);
  bool applied = false;
  for (int k = 0; k < n; ++k)
    if (m_views[k].MoveTo(datasets, view, animate, ids[k])) applied = true;
  return applied;
}

bool CKeloViewParameters::Save(const dom::document& doc, const dom::node& node) const {
  for (const CKeloViewParameter& v : m_views) {
    if (!v) continue;
    v.Save(doc, xml::createChildElement(doc, node, u"viewParameter"));
  }
  CXmlAttributeWriter(doc, node).putInt(u"paneStyle", m_paneStyle);
  return true;
}

bool CKeloViewParameters::Load(const dom::node& node) {
  Invalidate();
  // The views are already invalid when this throws, so a caller that catches it holds no stale
  // view.
  if (!node) throw dom::dom_error(dom::code::invalid_pointer, "no node to load view parameters from");
  int k = 0;
  for (dom::node child = node.first_child(); child && k < kPaneCount; child = child.next_sibling()) {
    if (child.type() != dom::node_element || child.name() != u"viewParameter") continue;
    // The slot is used up even when the element fails to load, so later elements do not move into
    // its place.
    m_views[k++].Load(child);
  }
  // Reset first, so that a node without the attribute does not keep the style of an earlier load.
  m_paneStyle = 0;
  CXmlAttributeReader(node).getInt(u"paneStyle", m_paneStyle);
  return true;
}

}  // namespace Kelo
