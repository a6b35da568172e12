/*
 * Shows the terrain height along a line as a graph in a dialog pane and marks clicked positions on
 * the map. OnInitDialog builds the axes, curves and map line, then posts WM_SAMPLE_PROFILE;
 * DialogProc answers it with display, which samples the DEM and fills m_terrain and m_positions
 * side by side. Edits of the property item come back through OnPropAfterEdit, which posts the same
 * message for a new pitch and otherwise restyles or rescales what is there. Further graphs added
 * through append_graph share the axes and are refilled from the stored samples by
 * update_other_graph.
 */
#include "ui/graph/cross_section_pane.h"

#include <wx/event.h>
#include <wx/window.h>

#include <cfloat>
#include <cmath>

#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/message_box.h"
#include "ui/base/app_services.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/progress_dialog.h"
#include "ui/graph/graph_container.h"

namespace Kelo {

using namespace kwin;

namespace {

// The position in this list is the value of dataPitch, so 6 stands for 50 m. display uses the same
// number as an index into cross_section_pitches(), so both lists have to keep the same order; -1
// ends the list.
const std::int32_t pitch_labels[] = {keloview_text::pitch10km, keloview_text::pitch5km,  keloview_text::pitch1km,
                                     keloview_text::pitch500m, keloview_text::pitch250m, keloview_text::pitch100m,
                                     keloview_text::pitch50m,  keloview_text::pitch25m,  keloview_text::pitch10m,
                                     keloview_text::pitch5m,   keloview_text::pitch1m,   -1};
const std::int32_t range_labels[] = {keloview_text::graphRangeNormal, keloview_text::graphRangeDetail, -1};
// Indexed by the value: false, then true.
const std::int32_t yes_no_labels[] = {keloview_text::graphNo, keloview_text::graphYes, -1};

// Chooses by the address of the array, not by its contents; an array other than the first two gets
// the yes/no table, so a new label list needs its own branch here. The tables are built on the
// first call and live until the program ends.
const KeloPropertyLabelTable* label_table(const std::int32_t* ids) {
  static const KeloPropertyLabelTable pitches{0, &keloview_resources(), pitch_labels};
  static const KeloPropertyLabelTable ranges{0, &keloview_resources(), range_labels};
  static const KeloPropertyLabelTable yes_no{0, &keloview_resources(), yes_no_labels};
  return ids == pitch_labels ? &pitches : ids == range_labels ? &ranges : &yes_no;
}

shape_fill_style fill_of(const color_4<unsigned char>& c) { return shape_fill_style{0, 0, c}; }
shape_line_style outline_of(const color_4<unsigned char>& c) { return shape_line_style{0, 0, c}; }

// The provider of the application's DEM dataset (none loaded: every height 0).
IKeloDemMgr* application_dem() {
  // Stays null when there is no dataset manager or when the dataset is of another type, as
  // dynamic_cast then yields null.
  intrusive_ptr<dem_dataset_interface> dem;
  if (dataset_manager_interface* datasets = KeloAppServices().DatasetManager())
    dem = intrusive_ptr<dem_dataset_interface>(dynamic_cast<dem_dataset_interface*>(datasets->get_dem_dataset().get()));
  return new CKeloStdDemMgr(dem, true);
}

CKeloString text(unsigned id) { return keloview_resources().getString(id); }

// Graph changes are drawn once, when the scope ends.
struct redraw_off {
  // The end of a scope switches drawing on without regard to the state before it, so scopes should
  // not be nested: an inner one would end the outer one's quiet period early.
  CKeloGraphCtrl& graph;
  explicit redraw_off(CKeloGraphCtrl& g) : graph(g) { graph.SetRedraw(false); }
  ~redraw_off() {
    graph.SetRedraw(true);
    graph.Refresh();
  }
};

}  // namespace

// The first four entries have label tables and hold an index into them, which is why useGradation
// can serve as a bool: 0 shows graphNo and 1 shows graphYes.
KELO_BEGIN_PROPERTY_MAP(CKeloCrossSectionPropertyImpl)
KELO_PROPERTY_ENTRY(CKeloCrossSectionPropertyImpl, dataPitch, u"dataPitch", keloview_text::crossSectionPitch, 0,
                    label_table(pitch_labels), &keloview_resources()),
    KELO_PROPERTY_ENTRY(CKeloCrossSectionPropertyImpl, distanceRange, u"distanceRange",
                        keloview_text::crossSectionDistanceRange, 0, label_table(range_labels), &keloview_resources()),
    KELO_PROPERTY_ENTRY(CKeloCrossSectionPropertyImpl, elevationRange, u"elevationRange",
                        keloview_text::crossSectionElevationRange, 0, label_table(range_labels), &keloview_resources()),
    KELO_PROPERTY_ENTRY(CKeloCrossSectionPropertyImpl, useGradation, u"useGradation",
                        keloview_text::crossSectionGradation, 0, label_table(yes_no_labels), &keloview_resources()),
    KELO_PROPERTY_ENTRY(CKeloCrossSectionPropertyImpl, fillColor, u"fillColor", keloview_text::crossSectionFillColor,
                        0x8400000, 0, &keloview_resources()),
    KELO_PROPERTY_ENTRY(CKeloCrossSectionPropertyImpl, lineStyle, u"lineStyle", keloview_text::shpLineStyleLabel,
                        0x8400000, 0, &keloview_resources()),
    KELO_END_PROPERTY_MAP(CKeloCrossSectionPropertyImpl)

CKeloCrossSectionPropertyImpl::CKeloCrossSectionPropertyImpl() : fillColor(color_4<unsigned char>{19, 236, 19, 255}) {}

CKeloCrossSectionPropertyImpl::~CKeloCrossSectionPropertyImpl() = default;

// Null when the item is not attached to a pane of this class; the callers below test for it.
CKeloCrossSectionPane* CKeloCrossSectionPropertyImpl::pane() {
  return dynamic_cast<CKeloCrossSectionPane*>(CKeloGenericGraphPropertyImpl::pane());
}

gobject_graph CKeloCrossSectionPropertyImpl::append_graph() {
  CKeloCrossSectionPane* p = pane();
  if (!p) return {};
  gobject_graph g = p->GraphCtrl().create_graph(p->m_x, p->m_y);
  // Remembered so that display and update_other_graph can clear it before samples are handed out
  // again.
  p->m_others.push_back(g);
  return g;
}

gobject_fill CKeloCrossSectionPropertyImpl::append_fill(gobject_graph& a, gobject_graph& b) {
  CKeloCrossSectionPane* p = pane();
  return p ? p->GraphCtrl().create_fill(a, b) : gobject_fill();
}

void CKeloCrossSectionPropertyImpl::OnPropAfterEdit(const CKeloPropertyExchange& px) {
  CKeloCrossSectionPane* p = pane();
  // Edits made before the graph has a window are not applied here; OnInitDialog reads the property
  // values when it builds the graph.
  if (!p || !p->GraphCtrl().GetWxWindow()) return;
  redraw_off scope(p->GraphCtrl());
  if (px(dataPitch)) {
    // Posted rather than called, so that sampling with its progress dialog starts after this
    // handler has returned and its redraw scope has ended.
    p->Dialog().PostMessage(CKeloCrossSectionPane::WM_SAMPLE_PROFILE, static_cast<WPARAM>(*dataPitch), 0);
  } else if (px(useGradation)) {
    p->m_fill.set_geographical_gradation(*useGradation);
  } else if (px(fillColor)) {
    p->m_fill.set_fill_style(fill_of(*fillColor));
    // A chosen colour and the height gradation exclude each other, so picking a colour turns the
    // gradation off. As that changes a second property, its row in the property list has to be
    // refreshed by hand.
    p->m_fill.set_line_style(outline_of(*fillColor));
    *useGradation = false;
    p->m_fill.set_geographical_gradation(false);
    if (p->PropertyCtrl().GetWxWindow()) p->PropertyCtrl().refresh_item(this, &useGradation);
  } else if (px(lineStyle)) {
    p->m_terrain.set_line_style(*lineStyle);
  } else if (px(elevationRange)) {
    p->update_elevation_axis(this);
  } else if (px(distanceRange)) {
    p->setup_x_axis(*distanceRange);
  }
}

// A null item is replaced by a new CKeloCrossSectionPropertyImpl and a null provider by the
// application's DEM. An item of another class is accepted too; item() then returns null, which is
// why the methods below test it and fall back to fixed values.
CKeloCrossSectionPane::CKeloCrossSectionPane(CKeloModule& module, const latlon_line_t& line, IKeloDemMgr* provider,
                                             const intrusive_ptr<CKeloPropertyItemImpl>& item)
    : CKeloGenericGraphPane(module, item ? item : intrusive_ptr<CKeloPropertyItemImpl>(new CKeloCrossSectionPropertyImpl)),
      m_line(line),
      m_profile(line),
      m_map_line(new gls_polyline),
      m_map_marker(new gls_point),
      m_dem(provider ? provider : application_dem()) {}

// The line and the marker are shown in the map view, not in the dialog, so they are cleared here
// when the pane goes.
CKeloCrossSectionPane::~CKeloCrossSectionPane() {
  m_map_marker->clear();
  m_map_line->clear();
}

CKeloCrossSectionPropertyImpl* CKeloCrossSectionPane::item() const {
  return dynamic_cast<CKeloCrossSectionPropertyImpl*>(Item());
}

view3d* CKeloCrossSectionPane::view() const {
  return KeloAppServices().ActiveView(module());
}

bool CKeloCrossSectionPane::OnInitDialog() {
  CKeloGenericGraphPane::OnInitDialog();
  CKeloCrossSectionPropertyImpl* it = item();
  CKeloGraphCtrl& g = GraphCtrl();
  {
    redraw_off scope(g);
    // The axes come first, because setup_x_axis and the create_graph calls below use them.
    m_x = g.create_x_axis();
    m_y = g.create_y_axis();
    m_x.set_display_guide_line(true);
    m_y.set_display_guide_line(true);
    // A starting scale only; display fits the axis to the heights once there are samples.
    m_y.set_range(1000, 100);
    const CKeloString elevation = text(keloview_text::crossSectionElevation);
    m_y.set_title(elevation.GetString());
    m_y.set_unit(u"m");
    setup_x_axis(it ? *it->distanceRange : 0);
    m_terrain = g.create_graph(m_x, m_y);
    m_terrain.set_graph_style(gobject_graph::graph_style(1));
    if (it) m_terrain.set_line_style(*it->lineStyle);
    m_fill = g.create_fill(m_terrain, graph_bottom_x_axis());
    const color_4<unsigned char> fill = it ? *it->fillColor : color_4<unsigned char>{19, 236, 19, 255};
    m_fill.set_geographical_gradation(it ? *it->useGradation : true);
    m_fill.set_fill_style(fill_of(fill));
    m_fill.set_line_style(outline_of(fill));
    m_marker = g.create_graph(m_x, m_y);
    m_marker.set_graph_style(gobject_graph::graph_style(1));
    m_marker.set_line_style(shape_line_style{2, 1, {0, 0, 0, 255}});
    m_marker.set_tooltip_opt(0);
  }
  m_map_line->create(false, gls_render_order_0);
  m_map_line->set_line(view(), m_line);
  m_map_line->set_linestyle(shape_line_style{0, 3, {255, 128, 0, 255}});

  int index = it ? *it->dataPitch : 6;
  if (it) {
    // The DEM's precision can change the wanted pitch, so the index actually chosen is written
    // back to the property. If allowed is 6, the limit becomes 7, which covers the indices 0 to 6.
    // Without an item this step is skipped and index 6 is used.
    const cross_section_profile::pitch_choice choice = m_profile.choose_pitch(m_dem->get_precision(), index);
    index = choice.index;
    *it->dataPitch = index;
    it->dataPitch.SetLimitCount(choice.allowed + 1);
    if (PropertyCtrl().GetWxWindow()) PropertyCtrl().refresh_item(it, &it->dataPitch);
  }
  // The map line and marker are shown and hidden along with the dialog. The handler captures this,
  // so the pane has to live as long as the window can send show events; Skip lets other handlers
  // see the event too.
  if (wxWindow* w = Dialog().GetWxWindow())
    w->Bind(wxEVT_SHOW, [this](wxShowEvent& e) {
      e.Skip();
      m_map_line->set_visible(e.IsShown());
      m_map_marker->set_visible(e.IsShown());
    });
  // Posted so that the dialog finishes its set-up before sampling opens a progress dialog over it.
  Dialog().PostMessage(WM_SAMPLE_PROFILE, static_cast<WPARAM>(index), 0);
  return true;
}

LRESULT CKeloCrossSectionPane::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SAMPLE_PROFILE) {
    // Zero also comes back when the progress dialog could not be created, and the message appears
    // then as well.
    if (display(static_cast<int>(wParam)) == 0)
      KeloMessageBox(text(keloview_text::crossSectionNoProfile).GetString(), MB_ICONEXCLAMATION);
    return 0;
  }
  return CKeloGenericGraphPane::DialogProc(msg, wParam, lParam);
}

void CKeloCrossSectionPane::setup_x_axis(int mode) {
  CKeloGraphCtrl& g = GraphCtrl();
  // Detached first, since the mode may have gone from 1 back to 0; only mode 1 attaches the axis
  // again below.
  g.clear_hscroll_axis();
  const RECT client = g.GetWxWindow() ? g.GetClientRect() : RECT{};
  const CKeloString title = text(keloview_text::crossSectionDistance);
  // m_factor belongs to the scale set here, and OnGraphClicked passes it on with the clicked
  // distance, so a change of scale has to go through this method. Without a window the width is 0.
  m_factor = setup_distance_axis(m_x, m_profile.geodetic_length(), mode, client.width(), title.GetString());
  if (mode == 1) g.set_hscroll_axis(m_x);
}

void CKeloCrossSectionPane::update_elevation_axis(CKeloCrossSectionPropertyImpl* it) {
  fit_elevation_axis(m_y, m_terrain, it && *it->elevationRange != 0);
}

void CKeloCrossSectionPane::sample(const cross_section_sample& s, CKeloCrossSectionPropertyImpl* it) {
  // The point and its position are added together, so entry i of m_terrain and entry i of
  // m_positions describe the same sample; update_other_graph relies on this.
  m_terrain.push_back({m2dis(s.distance), s.elevation});
  m_positions.push_back(s.position);
  if (it) it->OnSamplePoint(m2dis(s.distance), s.elevation, s.position);
}

std::uint64_t CKeloCrossSectionPane::display(int pitch_index) {
  const auto& pitches = cross_section_pitches();
  // The index arrives as a message parameter, so it is forced into the list: -1 becomes 0, and one
  // past the end becomes the last entry.
  pitch_index = std::clamp(pitch_index, 0, static_cast<int>(pitches.size()) - 1);
  CKeloProgressDialog progress;
  // Nothing has been cleared yet, so a failure here leaves the earlier profile on show.
  if (!progress.Create(this)) return 0;
  if (wxWindow* w = progress.GetWxWindow()) w->CentreOnParent();
  CKeloCrossSectionPropertyImpl* it = item();
  CKeloGraphCtrl& g = GraphCtrl();
  redraw_off scope(g);
  m_terrain.clear();
  m_positions.clear();
  for (gobject_graph& other : m_others) other.clear();
  const CKeloString message = text(keloview_text::crossSectionSampling);
  progress.SetMessage(std::u16string(message.GetString(), message.GetLength()));
  const double C = m_profile.arc_length();
  // The expected number of steps: a line of 10,000 m at a pitch of 50 m gives 200.
  progress.SetRange(0, static_cast<std::int64_t>(C / pitches[pitch_index].metres), 1000);
  progress.SetPos(0);
  const std::vector<cross_section_sample> samples =
      m_profile.sample(*m_dem, pitch_index, [&](std::size_t taken) { return progress.SetPos(std::int64_t(taken)); });
  // Of 40 samples, 0 without ground give no note, 40 give the "no ground" note and 12 the "part"
  // note. Zero is tested first, so an empty result, where both counts are 0, gives no note either.
  std::size_t bare = 0;
  for (const cross_section_sample& s : samples) {
    sample(s, it);
    if (!s.ground) ++bare;
  }
  // Ground without data reads 0 m: the flat stretch is said to be no ground.
  show_ground_note(bare == 0                ? 0u
                   : bare == samples.size() ? unsigned(keloview_text::crossSectionNoGround)
                                            : unsigned(keloview_text::crossSectionPartGround));
  // Has to wait until the samples are in m_terrain, because the axis is fitted to them.
  update_elevation_axis(it);
  m_x.set_origin(0);
  // The samples reach the line's length on the ellipsoid.
  m_x.set_scroll_range(0, m2dis(m_profile.geodetic_length()));
  if (it && *it->distanceRange == 1) g.set_hscroll_axis(m_x);
  progress.DestroyWindow();
  return m_terrain.impl() ? m_terrain.impl()->count() : 0;
}

void CKeloCrossSectionPane::show_ground_note(unsigned id) {
  CKeloGraphCtrl& g = GraphCtrl();
  if (id == 0) {
    if (m_ground_note.get()) g.container().remove_text(m_ground_note);
    // The handle is emptied as well, so the next note creates a new text instead of writing to the
    // removed one.
    m_ground_note = gobject_text();
    return;
  }
  // An existing note is reused, so repeated sampling does not pile up texts.
  if (!m_ground_note.get()) m_ground_note = g.create_text(m_x, m_y);
  const CKeloString note = text(id);
  m_ground_note.set_text(note.GetString());
  m_ground_note.set_text_color(RGB(192, 0, 0));
  // Left-aligned at the distance axis's left end, 4 mm below the graph's top.
  m_ground_note.set_halign(2);
  m_ground_note.set_valign(3);
  m_ground_note.set_printed(true);
  m_ground_note.set_position({m_x.get_origin(), 4});
}

void CKeloCrossSectionPane::OnChangeScrollPos(gobject_axis& axis) {
  // The note stays at the left end of the distances shown.
  if (m_ground_note.get() && axis.get() == m_x.get()) m_ground_note.set_position({m_x.get_origin(), 4});
}

// Refills the added graphs from the stored samples without reading the DEM again. The distances in
// m_terrain have already been through m2dis, so the item receives the same values as during
// sampling.
void CKeloCrossSectionPane::update_other_graph() {
  CKeloCrossSectionPropertyImpl* it = item();
  redraw_off scope(GraphCtrl());
  for (gobject_graph& other : m_others) other.clear();
  const gobject_graph_impl* t = m_terrain.impl();
  if (!it || !t) return;
  for (std::size_t i = 0; i < m_positions.size() && i < t->count(); ++i) {
    const point_2<double> p = t->points()[i];
    it->OnSamplePoint(p.x, p.y, m_positions[i]);
  }
}

void CKeloCrossSectionPane::OnGraphClicked(UINT, POINT point) {
  const point_2<double> at = GraphCtrl().get_point(point, m_x, m_y);
  // A click left of the start counts as distance 0, so -3 becomes 0. The result holds both the
  // graph's x and the map position, which keeps the two markers on the same spot.
  const cross_section_profile::marker m = m_profile.marker_at(at.x > 0 ? at.x : 0, m_factor);
  {
    redraw_off scope(GraphCtrl());
    m_marker.clear();
    // Two points at the extremes of double make a vertical line that crosses the graph whatever
    // elevation range is shown, so it need not change when that axis is refitted.
    m_marker.push_back({m.x, -DBL_MAX});
    m_marker.push_back({m.x, DBL_MAX});
  }
  m_map_marker->create(gls_render_order_2, 8);
  m_map_marker->set_style(shape_marker_style{0, 8, {255, 128, 0, 255}, {255, 255, 255, 192}});
  m_map_marker->set_point(view(), m.position);
}

}  // namespace Kelo
