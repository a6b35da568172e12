#pragma once
// Kelo::CKeloCrossSectionPane: the terrain profile along a line drawn on the
// map, elevation against distance filled down to the bottom axis. It samples
// the elevation model at the pitch chosen in its grid, shows the line on the
// 3-D view and marks a clicked distance in the graph and on the map. Its
// settings are a CKeloCrossSectionPropertyImpl.
#include <cstdint>
#include <memory>
#include <vector>

#include "draw/gls_drawables.h"
#include "kernel/data/dem_manager.h"
#include "kernel/geo/latlon_line.h"
#include "ui/graph/cross_section_profile.h"
#include "ui/graph/generic_graph_pane.h"
#include "ui/graph/shape_property_values.h"
#include "ui/property/property_map.h"
#include "ui/property/property_values.h"

namespace Kelo {

class CKeloCrossSectionPane;

class KELOVIEW_API CKeloCrossSectionPropertyImpl : public CKeloGenericGraphPropertyImpl {
 public:
  CKeloCrossSectionPropertyImpl();
  ~CKeloCrossSectionPropertyImpl() override;
  static const char16_t* XmlTagName() { return u"CrossSection"; }
  const char16_t* TagName() const override { return XmlTagName(); }
  void OnPropAfterEdit(const CKeloPropertyExchange& px) override;
  // Once per terrain sample, the distance in displayed units; derived items
  // build graphs of their own from it.
  virtual void OnSamplePoint(double distance, double elevation, const latlon& position) {
    (void)distance, (void)elevation, (void)position;
  }

  CKeloPropertyGGPCombo dataPitch{6};
  CKeloPropertyGGPCombo elevationRange{0};
  CKeloPropertyBool useGradation{true};
  CKeloShapePropertyColor fillColor;
  CKeloShapePropertyLineStyle lineStyle{shape_line_style{0, 1, {0, 0, 0, 255}}};
  CKeloPropertyGGPCombo distanceRange{0};

 protected:
  friend class CKeloCrossSectionPane;
  CKeloCrossSectionPane* pane();
  // A new graph on the pane's axes, replayed with the samples.
  gobject_graph append_graph();
  gobject_fill append_fill(gobject_graph& a, gobject_graph& b);

  KELO_DECLARE_PROPERTY_MAP()
};

class KELOVIEW_API CKeloCrossSectionPane : public CKeloGenericGraphPane {
 public:
  // The pane's own message: samples the profile at the pitch index wParam.
  static constexpr kwin::UINT WM_SAMPLE_PROFILE = kwin::WM_APP + 1000;

  // A null provider reads the application's DEM dataset; a null item gives
  // the pane its own. The pane owns the provider.
  CKeloCrossSectionPane(CKeloModule& module, const latlon_line_t& line, IKeloDemMgr* provider,
                        const intrusive_ptr<CKeloPropertyItemImpl>& item);
  ~CKeloCrossSectionPane() override;

  IKeloDemMgr* dem_mgr() const { return m_dem.get(); }
  void update_elevation_axis(CKeloCrossSectionPropertyImpl* item);
  const cross_section_profile& profile() const { return m_profile; }
  const std::vector<latlon>& sampled_positions() const { return m_positions; }
  gobject_graph& terrain() { return m_terrain; }
  gobject_graph& marker_graph() { return m_marker; }
  gobject_fill& terrain_fill() { return m_fill; }
  // The note over the graph where the line runs over ground without data
  // (empty handle: every sample had ground).
  gobject_text& ground_note() { return m_ground_note; }
  gobject_axis& x_axis() { return m_x; }
  gobject_axis& y_axis() { return m_y; }
  double distance_factor() const { return m_factor; }
  const gls_polyline& map_line() const { return *m_map_line; }
  const gls_point& map_marker() const { return *m_map_marker; }

  // Samples the profile at a pitch index; the number of terrain samples
  // (0: no progress window could be shown, nothing changed).
  std::uint64_t display(int pitch_index);
  void setup_x_axis(int mode);

 protected:
  friend class CKeloCrossSectionPropertyImpl;
  CKeloCrossSectionPropertyImpl* item() const;
  int calc_limit_pitch_index() const { return m_profile.limit_pitch_index(); }
  double m2dis(double metres) const { return metres * m_factor; }
  void update_other_graph();
  bool OnInitDialog() override;
  void OnGraphClicked(kwin::UINT flags, kwin::POINT point) override;
  void OnChangeScrollPos(gobject_axis& axis) override;
  kwin::LRESULT DialogProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void sample(const cross_section_sample& s, CKeloCrossSectionPropertyImpl* item);
  // Says over the graph that the line, or part of it, has no ground data
  // (text 0: takes the note away).
  void show_ground_note(unsigned text);
  view3d* view() const;

  gobject_axis m_x, m_y;
  gobject_graph m_terrain;
  std::vector<gobject_graph> m_others;
  gobject_fill m_fill;
  gobject_graph m_marker;
  gobject_text m_ground_note;
  double m_factor = 1;
  latlon_line_t m_line;
  cross_section_profile m_profile;
  std::vector<latlon> m_positions;
  intrusive_ptr<gls_polyline> m_map_line;
  intrusive_ptr<gls_point> m_map_marker;
  std::unique_ptr<IKeloDemMgr> m_dem;
};

}  // namespace Kelo
