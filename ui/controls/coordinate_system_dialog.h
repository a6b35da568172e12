#pragma once
// Kelo::CKeloCoordinateSystemDialog asks for the coordinate system of data
// being imported: latitude and longitude on one of two datums, one of the 19
// plane rectangular zones on one of two datums, or one of the 60 UTM zones
// north or south. Given the data's extent it accepts only zones that can
// hold the data and offers the nearest first; a tooltip names the areas of
// the plane zone typed. It can offer to save a projection file beside the
// data file.
#include <set>
#include <string>
#include <vector>

#include "kernel/foundation/pathname.h"
#include "kernel/geo/coordinate_system.h"
#include "kernel/geo/latlon.h"
#include "platform/ui/spin_ctrl.h"
#include "ui/controls/coordinate_zones.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

constexpr unsigned IDD_COORDINATE_SYSTEM = 2005;

class KELOVIEW_API CKeloCoordinateSystemDialog : public CKeloDialog {
 public:
  enum : int {
    IDC_STC_FILENAME = 3009,
    IDC_GRP_FILENAME = 3008,
    IDC_RDO_CS1 = 3010,
    IDC_RDO_CS6 = 3015,
    IDC_EDT_JPR_ZONE = 3016,
    IDC_SPN_JPR_ZONE = 3017,
    IDC_EDT_UTM_ZONE = 3018,
    IDC_SPN_UTM_ZONE = 3019,
    IDC_CHK_SAVE_PROJECTION = 3020,
  };
  static constexpr unsigned HOVER_TIMER = 100;

  explicit CKeloCoordinateSystemDialog(wxWindow* parent = nullptr);
  ~CKeloCoordinateSystemDialog() override;

  void init(const CoordinateSystem& cs);
  void init(const CoordinateSystem& cs, const latlon_range& range);
  void set_range(const latlon_range& range) { m_range = range; }
  bool add_validate(const CoordinateSystem& cs);
  void clear_validate() {
    m_acceptedPlane.clear();
    m_acceptedUtm.clear();
  }
  std::intptr_t DoModal() override;
  CoordinateSystem result() const;

  pathname m_fileName;
  bool m_allowSave = false;
  bool m_allowGeographic = true;
  int m_saveProjectionFile = 1;

  int type() const { return m_type; }
  int plane_zone() const { return m_planeZone; }
  int utm_zone() const { return m_utmZone; }
  const std::vector<zone_offset>& valid_plane_zones() const { return m_validPlane; }
  const std::vector<zone_offset>& valid_utm_zones() const { return m_validUtm; }
  // The valid-zone lists for the current range; the answers say whether
  // each family has a zone to offer.
  bool update_valid_plane_zones();
  bool update_valid_utm_zones();

  // The zone tooltip: its text for the zone typed (empty: hidden).
  std::u16string zone_tooltip_text() const;
  bool tooltip_visible() const { return m_tooltipVisible; }
  const std::u16string& tooltip_text() const { return m_tooltipText; }
  // Where the tooltip shows, on the screen (empty while hidden).
  kwin::RECT tooltip_rect() const;

  void DoDataExchange(kwin::CDataExchange* dx) override;

 protected:
  bool OnInitDialog() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  void OnEnSetFocusEdtJprZone();
  void OnEnKillFocusEdtJprZone();
  void OnEnChangeEdtJprZone();
  void OnEnChangeEdtUtmZone();
  void OnBnClickedRdoCS();
  void OnTimer(std::uintptr_t id);
  void OnMove();
  void OnMouseMove(const kwin::POINT& point);

 private:
  void UpdateOkButton();
  void ShowZoneTooltip();
  void HideTooltip();
  kwin::RECT HoverArea() const;
  bool Checked(int id) const;

  latlon_range m_range;
  int m_type = 0;
  int m_planeZone = 1;
  int m_utmZone = 1;
  kwin::CSpinButtonCtrl m_spinPlane;
  kwin::CSpinButtonCtrl m_spinUtm;
  std::vector<zone_offset> m_validPlane;
  std::vector<zone_offset> m_validUtm;
  std::set<int> m_acceptedPlane;
  std::set<int> m_acceptedUtm;
  bool m_tooltipVisible = false;
  std::u16string m_tooltipText;
  wxWindow* m_tooltip = nullptr;
};

}  // namespace Kelo
