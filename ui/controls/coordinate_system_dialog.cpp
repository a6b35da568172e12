/*
 * Lets the user pick one of six coordinate system types and, for types 2 to 5, a zone number. The
 * caller passes a starting system and perhaps the data's extent through init, runs DoModal and
 * reads result. OnInitDialog removes the parts not asked for, works out the zones that fit the
 * extent, fills the controls and binds the events. After that WindowProc turns typing and clicks
 * into radio button and OK button updates, while DoDataExchange carries values between members and
 * controls and refuses zones that do not fit. Focus, mouse and a timer together drive a tooltip
 * for the plane zone box.
 */
#include "ui/controls/coordinate_system_dialog.h"

#include <wx/popupwin.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/window.h>

#include <algorithm>

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/object_events.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/resource_text.h"
#include "platform/ui/wx_text.h"

using namespace kwin;

namespace Kelo {

namespace {

// This id lies outside IDC_RDO_CS1 to IDC_RDO_CS6, so loops over the six types do not take the
// hidden button for a choice.
constexpr int NO_TYPE_RADIO = 3099;
constexpr int IDC_RDO_CS3 = 3012, IDC_RDO_CS4 = 3013, IDC_RDO_CS5 = 3014, IDC_STC_JPR_ZONE = 3094;

std::u16string dialog_text(const char16_t* key) { return keloview_text_by_key(key); }

using kwin::to_wx;

// The zones last taken in this session: a family not chosen now offers
// the zone chosen last time rather than its first.
int last_plane_zone = 1, last_utm_zone = 1;

// Searched from end to end because the list may be ordered by distance from the data, not by zone
// number.
bool listed(const std::vector<zone_offset>& list, int zone) {
  for (const zone_offset& z : list)
    if (z.zone == zone) return true;
  return false;
}

// The zone tooltip's window: one line of text on the info colour.
class zone_tip : public wxPopupWindow {
 public:
  explicit zone_tip(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_SIMPLE) {
    SetBackgroundColour(wxColour(255, 255, 225));
    m_text = new wxStaticText(this, wxID_ANY, wxString(), wxPoint(4, 2));
  }
  void show(const std::u16string& text, const wxPoint& at) {
    m_text->SetLabel(to_wx(text));
    const wxSize s = m_text->GetBestSize();
    // The label sits at (4, 2), so 8 and 4 more give equal margins on opposite sides: a 100 x 16
    // label makes a 108 x 20 window. The position is in screen coordinates, as the window is a
    // popup.
    SetSize(at.x, at.y, s.x + 8, s.y + 4);
    Show();
  }

 private:
  wxStaticText* m_text;
};

}  // namespace

CKeloCoordinateSystemDialog::CKeloCoordinateSystemDialog(wxWindow* parent)
    : CKeloDialog(IDD_COORDINATE_SYSTEM, parent, false), m_planeZone(last_plane_zone), m_utmZone(last_utm_zone) {
  // An invalid range stands for an unknown extent: the zone lists then stay empty and
  // DoDataExchange skips its check against them.
  m_range.invalidate();
  m_validPlane.reserve(19);
  m_validUtm.reserve(60);
}

CKeloCoordinateSystemDialog::~CKeloCoordinateSystemDialog() {
  m_spinPlane.Detach();
  m_spinUtm.Detach();
}

// A type outside 0 to 5 becomes -1, which means no choice. Only the zone of the matching family is
// taken from the argument; the other family keeps the zone last used in this session. The starting
// system also counts as accepted, so its zone stays valid even when its bounds miss the data.
void CKeloCoordinateSystemDialog::init(const CoordinateSystem& cs) {
  m_type = cs.type >= 0 && cs.type <= 5 ? static_cast<int>(cs.type) : -1;
  if (m_type == 2 || m_type == 3) m_planeZone = static_cast<int>(cs.zone);
  if (m_type == 4 || m_type == 5) m_utmZone = static_cast<int>(cs.zone);
  add_validate(cs);
}

void CKeloCoordinateSystemDialog::init(const CoordinateSystem& cs, const latlon_range& range) {
  m_range = range;
  init(cs);
}

// Accepted zones are kept per family, not per datum or hemisphere: accepting plane zone 9 on one
// datum accepts it on the other too. A new entry takes effect when the valid-zone lists are next
// built, which OnInitDialog does once.
bool CKeloCoordinateSystemDialog::add_validate(const CoordinateSystem& cs) {
  if (!cs) return false;
  if (cs.type == cs_proj_jpr_jgd || cs.type == cs_proj_jpr_tky) m_acceptedPlane.insert(static_cast<int>(cs.zone));
  if (cs.type == cs_proj_utm_n || cs.type == cs_proj_utm_s) m_acceptedUtm.insert(static_cast<int>(cs.zone));
  return true;
}

std::intptr_t CKeloCoordinateSystemDialog::DoModal() {
  const module_state_scope library(keloview_module());
  return static_cast<std::intptr_t>(CKeloDialog::DoModal(&keloview_resources()));
}

// Types 0 and 1 have no zone and come back with zone 0, as does the type -1 that stands for no
// choice.
CoordinateSystem CKeloCoordinateSystemDialog::result() const {
  const auto type = static_cast<CoordinateSystemType>(m_type);
  if (m_type == 2 || m_type == 3) return {type, static_cast<std::uint32_t>(m_planeZone)};
  if (m_type == 4 || m_type == 5) return {type, static_cast<std::uint32_t>(m_utmZone)};
  return {type, 0};
}

// If the current type is already a plane one, its zone is kept as it is. Otherwise, given a valid
// range, m_planeZone is replaced by the nearest valid zone, so the box offers a sensible number
// should the user switch to this family.
bool CKeloCoordinateSystemDialog::update_valid_plane_zones() {
  return Kelo::valid_plane_zones(m_range, m_acceptedPlane, m_type == 2 || m_type == 3, m_planeZone, m_validPlane);
}

bool CKeloCoordinateSystemDialog::update_valid_utm_zones() {
  return Kelo::valid_utm_zones(m_range, m_acceptedUtm, m_type == 4 || m_type == 5, m_utmZone, m_validUtm);
}

bool CKeloCoordinateSystemDialog::Checked(int id) const {
  return kwin::SendMessage(GetDlgItem(id), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// The hidden radio button is not looked at here, so OK stays disabled while that one holds the
// check.
void CKeloCoordinateSystemDialog::UpdateOkButton() {
  bool any = false;
  for (int id = IDC_RDO_CS1; id <= IDC_RDO_CS6; ++id) any = any || Checked(id);
  kwin::EnableWindow(GetDlgItem(IDOK), any);
}

bool CKeloCoordinateSystemDialog::OnInitDialog() {
  // Types 0 and 1 are the geographic ones. Their buttons are disabled further down, so a preset of
  // either has to be dropped before the controls are filled.
  if (!m_allowGeographic && m_type < 2) m_type = -1;
  // The toolkit keeps one radio button of a group checked; a hidden last
  // member of the group stands for "none of the six".
  if (wxWindow* dialog = GetWxWindow()) {
    // Made before the controls are filled, because DoDataExchange checks this button only if it
    // exists.
    auto* none = new wxRadioButton(dialog, NO_TYPE_RADIO, wxString());
    none->Hide();
  }
  CKeloDialog::OnInitDialog();
  SetDlgItemText(IDC_STC_FILENAME, std::u16string(m_fileName.c_str()));
  // A long path is shown cut in its middle; the whole of it on hover.
  if (wxWindow* name = window_of(GetDlgItem(IDC_STC_FILENAME)); name && !m_fileName.empty())
    name->SetToolTip(to_wx(std::u16string(m_fileName.c_str())));
  wxWindow* dialog = GetWxWindow();
  // Takes a band of the dialog away: what lies below the band moves up by
  // its height and the dialog gets shorter by as much.
  const auto remove_band = [dialog](int top, int height) {
    if (!dialog || height <= 0) return;
    // Only children that start at or below the band's lower edge move. Those inside the band stay
    // where they are, so callers hide them first. With top 0 and height 50, a child at y 60 goes
    // to y 10 and one at y 20 stays. Top-level children are left out because their positions are
    // not relative to the dialog.
    for (wxWindow* child : dialog->GetChildren())
      if (!child->IsTopLevel() && child->GetPosition().y >= top + height)
        child->Move(child->GetPosition() - wxPoint(0, height));
    // By the client area: the outer size counts a frame the window manager
    // has not drawn yet.
    const wxSize client(dialog->GetClientSize().x, dialog->GetClientSize().y - height);
    // Both limits are set to the new size before the dialog is resized, so limits from the earlier
    // height cannot hold it back.
    dialog->SetMinClientSize(client);
    dialog->SetMaxClientSize(client);
    dialog->SetClientSize(client);
  };
  if (m_fileName.empty()) {
    // No file: the group goes and everything moves up by its height.
    if (wxWindow* group = window_of(GetDlgItem(IDC_GRP_FILENAME))) {
      // Measured from the dialog's top edge, so the margin above the group goes along with the
      // group.
      const int bottom = group->GetPosition().y + group->GetSize().y;
      group->Hide();
      if (wxWindow* s = window_of(GetDlgItem(IDC_STC_FILENAME))) s->Hide();
      remove_band(0, bottom);
    }
  }
  if (!m_allowSave) {
    // Nothing is saved beside the data: the check box goes and the buttons
    // move up into its place.
    wxWindow* box = window_of(GetDlgItem(IDC_CHK_SAVE_PROJECTION));
    wxWindow* ok = window_of(GetDlgItem(IDOK));
    if (box && ok) {
      // The band runs from the top of the check box to the top of the OK button, so OK lands where
      // the box was: with the box at 200 and OK at 230, 30 pixels go. The positions are read here,
      // after the file group may have been removed, and so include that shift.
      const int top = box->GetPosition().y;
      box->Hide();
      remove_band(top, ok->GetPosition().y - top);
    }
  }
  if (!m_allowGeographic) {
    kwin::EnableWindow(GetDlgItem(IDC_RDO_CS1), false);
    kwin::EnableWindow(GetDlgItem(IDC_RDO_CS1 + 1), false);
  }
  // Both updates may replace a zone member by the nearest valid zone, so they have to run before
  // UpdateData writes the members into the boxes. A family without any valid zone gets its radio
  // buttons, arrows and edit disabled.
  const bool plane = update_valid_plane_zones();
  for (int id : {IDC_RDO_CS3, IDC_RDO_CS4, int(IDC_SPN_JPR_ZONE), int(IDC_EDT_JPR_ZONE)})
    kwin::EnableWindow(GetDlgItem(id), plane);
  const bool utm = update_valid_utm_zones();
  for (int id : {IDC_RDO_CS5, int(IDC_RDO_CS6), int(IDC_SPN_UTM_ZONE), int(IDC_EDT_UTM_ZONE)})
    kwin::EnableWindow(GetDlgItem(id), utm);
  // The arrows are attached before UpdateData, since DoDataExchange sets their ranges only when
  // they have a window.
  m_spinPlane.SubclassDlgItem(IDC_SPN_JPR_ZONE, *this);
  m_spinPlane.SetBuddy(GetDlgItem(IDC_EDT_JPR_ZONE));
  m_spinUtm.SubclassDlgItem(IDC_SPN_UTM_ZONE, *this);
  m_spinUtm.SetBuddy(GetDlgItem(IDC_EDT_UTM_ZONE));
  UpdateData(false);
  // Reads the radio buttons, so it has to follow UpdateData, which sets them.
  UpdateOkButton();
  // Focus and mouse over the zone box drive its tooltip. The window outlives
  // this object when the dialog ends: its late events must find no object.
  if (wxWindow* edit = window_of(GetDlgItem(IDC_EDT_JPR_ZONE))) {
    BindToObject(*edit, wxEVT_SET_FOCUS, *this, [](CKeloCoordinateSystemDialog& d, wxFocusEvent&) { d.OnEnSetFocusEdtJprZone(); });
    BindToObject(*edit, wxEVT_KILL_FOCUS, *this, [](CKeloCoordinateSystemDialog& d, wxFocusEvent&) { d.OnEnKillFocusEdtJprZone(); });
  }
  if (dialog) {
    // Motion arrives in the dialog's client coordinates, the same ones HoverArea uses for its
    // rectangle.
    BindToObject(*dialog, wxEVT_MOTION, *this,
                 [](CKeloCoordinateSystemDialog& d, wxMouseEvent& e) { d.OnMouseMove({e.GetX(), e.GetY()}); });
    BindToObject(*dialog, wxEVT_MOVE, *this, [](CKeloCoordinateSystemDialog& d, wxMoveEvent&) { d.OnMove(); });
    // The tip is a child of the dialog, which destroys it; this class keeps only a plain pointer
    // and does not delete it.
    m_tooltip = new zone_tip(dialog);
  }
  return true;
}

// When saving, the type is read first because it decides which zone gets range-checked. Both zone
// boxes are exchanged whatever the type. Fail does not return, so the session's last zones at the
// end are updated only once the checks before them have passed.
void CKeloCoordinateSystemDialog::DoDataExchange(CDataExchange* dx) {
  exchange_controls& c = dx->controls();
  if (dx->m_bSaveAndValidate) {
    m_type = -1;
    for (int i = 0; i < 6; ++i)
      if (c.check(IDC_RDO_CS1 + i) == BST_CHECKED) {
        m_type = i;
        break;
      }
  } else {
    for (int i = 0; i < 6; ++i) c.set_check(IDC_RDO_CS1 + i, m_type == i ? BST_CHECKED : BST_UNCHECKED);
    if ((m_type < 0 || m_type > 5) && c.exists(NO_TYPE_RADIO)) c.set_check(NO_TYPE_RADIO, BST_CHECKED);
  }
  DDX_Text(dx, IDC_EDT_JPR_ZONE, m_planeZone);
  if (m_type == 2 || m_type == 3) DDV_MinMaxInt(dx, m_planeZone, 1, 19);
  DDX_Text(dx, IDC_EDT_UTM_ZONE, m_utmZone);
  if (m_type == 4 || m_type == 5) DDV_MinMaxInt(dx, m_utmZone, 1, 60);
  if (!dx->m_bSaveAndValidate) {
    if (m_spinPlane.GetSafeHwnd()) m_spinPlane.SetRange32(1, 19);
    if (m_spinUtm.GetSafeHwnd()) m_spinUtm.SetRange32(1, 60);
  }
  DDX_Check(dx, IDC_CHK_SAVE_PROJECTION, m_saveProjectionFile);
  // Without a valid range the lists are empty and would refuse any zone, hence the test. With one,
  // typing plane zone 9 when the list holds 8 and 10 brings the message. PrepareEditCtrl runs
  // before Fail so that the exchange has the offending box as its current control.
  if (dx->m_bSaveAndValidate && m_range.is_valid()) {
    const bool plane = m_type == 2 || m_type == 3, utm = m_type == 4 || m_type == 5;
    if ((plane && !listed(m_validPlane, m_planeZone)) || (utm && !listed(m_validUtm, m_utmZone))) {
      dx->PrepareEditCtrl(plane ? IDC_EDT_JPR_ZONE : IDC_EDT_UTM_ZONE);
      KeloMessageBox(dialog_text(u"invalidCoordinateSystem").c_str(), MB_ICONEXCLAMATION | MB_OK);
      dx->Fail();
    }
  }
  if (dx->m_bSaveAndValidate) {
    // Only the chosen family's zone is remembered; a number left in the other box does not count
    // as taken.
    if (m_type == 2 || m_type == 3) last_plane_zone = m_planeZone;
    if (m_type == 4 || m_type == 5) last_utm_zone = m_utmZone;
  }
}

// Commands still go on to the base class after being handled here. Timer messages end here,
// whatever their id, so a timer the base class relied on would not reach it.
LRESULT CKeloCoordinateSystemDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    const int id = LOWORD(wParam);
    const UINT code = HIWORD(wParam);
    if (code == EN_CHANGE && id == IDC_EDT_JPR_ZONE) OnEnChangeEdtJprZone();
    if (code == EN_CHANGE && id == IDC_EDT_UTM_ZONE) OnEnChangeEdtUtmZone();
    if (code == BN_CLICKED && id >= IDC_RDO_CS1 && id <= IDC_RDO_CS6) OnBnClickedRdoCS();
  } else if (msg == WM_TIMER) {
    OnTimer(wParam);
    return 0;
  }
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

// Typing a plane zone also chooses the plane family. If the second plane type is checked it stays
// so; from any other state the first one is checked. OK is updated afterwards, because this may be
// the first choice made.
void CKeloCoordinateSystemDialog::OnEnChangeEdtJprZone() {
  if (!Checked(IDC_RDO_CS4)) kwin::SendMessage(GetDlgItem(IDC_RDO_CS3), BM_SETCHECK, BST_CHECKED, 0);
  UpdateOkButton();
  ShowZoneTooltip();
}

// Works like the plane box: IDC_RDO_CS6 stays if checked, otherwise IDC_RDO_CS5 gets the check.
// UTM zones have no tooltip.
void CKeloCoordinateSystemDialog::OnEnChangeEdtUtmZone() {
  if (!Checked(IDC_RDO_CS6)) kwin::SendMessage(GetDlgItem(IDC_RDO_CS5), BM_SETCHECK, BST_CHECKED, 0);
  UpdateOkButton();
}

void CKeloCoordinateSystemDialog::OnBnClickedRdoCS() { UpdateOkButton(); }

// The zone box widened by 40 pixels at the sides and 20 above and below. A 30 x 20 box at (100,
// 50) gives left 60, top 30, right 170, bottom 90; callers treat right and bottom as outside.
// Without the box the rectangle is empty and no point lies inside.
RECT CKeloCoordinateSystemDialog::HoverArea() const {
  wxWindow* edit = window_of(GetDlgItem(IDC_EDT_JPR_ZONE));
  if (!edit) return {};
  const wxRect r = edit->GetRect();
  return {r.x - 40, r.y - 20, r.x + r.width + 40, r.y + r.height + 20};
}

// The text's key is the fixed prefix plus the number in decimal, so zone 9 looks up
// detailInfoJprZone9. Text that is no number, or one outside 1 to 19, gives an empty string, which
// makes ShowZoneTooltip hide the tip.
std::u16string CKeloCoordinateSystemDialog::zone_tooltip_text() const {
  int zone = 0;
  if (!ScanInt(GetDlgItemText(IDC_EDT_JPR_ZONE), zone) || zone < 1 || zone > 19) return {};
  std::u16string key = u"detailInfoJprZone";
  for (char digit : std::to_string(zone)) key += static_cast<char16_t>(digit);
  return dialog_text(key.c_str());
}

// Reached from the timer, from typing and from moving the dialog. Stopping the timer first makes
// the delay fire once and drops a pending one when typing has already brought the tip up.
void CKeloCoordinateSystemDialog::ShowZoneTooltip() {
  KillTimer(m_hWnd, HOVER_TIMER);
  const std::u16string text = zone_tooltip_text();
  if (text.empty()) {
    HideTooltip();
    return;
  }
  m_tooltipText = text;
  m_tooltipVisible = true;
  wxWindow* edit = window_of(GetDlgItem(IDC_EDT_JPR_ZONE));
  if (m_tooltip && edit) {
    // Level with the zone box, right of its arrows and its unit: the arrows
    // stay within reach while the tip shows.
    int right = edit->GetRect().GetRight() + 1;
    for (int id : {int(IDC_SPN_JPR_ZONE), IDC_STC_JPR_ZONE})
      if (wxWindow* w = window_of(GetDlgItem(id)); w && w->IsShown()) right = std::max(right, w->GetRect().GetRight() + 1);
    // GetRight names the last pixel inside a rectangle, hence the 1 added above; 2 more leave a
    // gap. A box at x 100 with width 30 and nothing further right puts the tip at x 132. The tip
    // is a popup, so the point is converted to screen coordinates.
    const wxPoint corner = edit->GetParent()->ClientToScreen(wxPoint(right + 2, edit->GetRect().y));
    static_cast<zone_tip*>(m_tooltip)->show(text, corner);
  }
}

RECT CKeloCoordinateSystemDialog::tooltip_rect() const {
  if (!m_tooltip || !m_tooltip->IsShown()) return {};
  const wxRect r = m_tooltip->GetScreenRect();
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

void CKeloCoordinateSystemDialog::HideTooltip() {
  m_tooltipVisible = false;
  m_tooltipText.clear();
  if (m_tooltip) m_tooltip->Hide();
}

void CKeloCoordinateSystemDialog::OnEnSetFocusEdtJprZone() { SetTimer(m_hWnd, HOVER_TIMER, 500); }

// Also called by OnMouseMove when the mouse is outside the area. A tip already showing stays while
// the cursor is near the box, but a pending one is cancelled in either case.
void CKeloCoordinateSystemDialog::OnEnKillFocusEdtJprZone() {
  const POINT cursor = ScreenToClient(m_hWnd, GetCursorPos());
  const RECT area = HoverArea();
  const bool inside = cursor.x >= area.left && cursor.x < area.right && cursor.y >= area.top && cursor.y < area.bottom;
  if (!inside) HideTooltip();
  KillTimer(m_hWnd, HOVER_TIMER);
}

void CKeloCoordinateSystemDialog::OnTimer(std::uintptr_t id) {
  if (id == HOVER_TIMER) ShowZoneTooltip();
}

// The tip has its own screen position and would stay behind when the dialog moves, so it is placed
// again.
void CKeloCoordinateSystemDialog::OnMove() {
  if (m_tooltipVisible) ShowZoneTooltip();
}

// While the box has the focus the tip belongs to the focus handlers, and mouse moves must not hide
// it. Otherwise moves inside the area set the same timer again, so the tip comes after the mouse
// has rested for half a second.
void CKeloCoordinateSystemDialog::OnMouseMove(const POINT& point) {
  if (kwin::GetFocus() == GetDlgItem(IDC_EDT_JPR_ZONE)) return;
  const RECT area = HoverArea();
  const bool inside = point.x >= area.left && point.x < area.right && point.y >= area.top && point.y < area.bottom;
  if (inside)
    SetTimer(m_hWnd, HOVER_TIMER, 500);
  else
    OnEnKillFocusEdtJprZone();
}

}  // namespace Kelo
