/*
 * Keeps one position in radians in the dialog and lends it to whichever tab page is shown.
 * ShowSelectedPage reads the page being left, stores its position if it was accepted, and hands
 * the result to the next page. A page's SetPosition changes only its members, so UpdateData(false)
 * must follow to fill the controls; likewise UpdateData(true) must come before GetPosition to pick
 * up what was typed. The two numeric pages share one implementation and differ in unit factor,
 * decimals and digit lengths.
 */
#include "plugins/std/std_jump.h"

#include <wx/window.h>

#include <numbers>

#include "platform/ui/data_exchange.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_favorite_dialogs.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/controls/data_exchange_ex.h"

namespace std_plugin {

using namespace Kelo;
using kwin::CDataExchange;

namespace {
constexpr double jump_rad_to_deg = 180 / std::numbers::pi;

// A number read from an edit; a quiet exchange fails without a message.
void exchange_number(CDataExchange* dx, int id, double& value, int decimals, bool quiet) {
  if (dx->m_bSaveAndValidate && quiet) {
    dx->PrepareEditCtrl(id);
    double v = 0;
    if (!kwin::ScanDouble(dx->controls().text(id), v)) dx->Fail();
    value = v;
    return;
  }
  DDX_Text(dx, id, value, decimals);
}
}  // namespace

unsigned CLatLonJumpDMSPage::GetTabTextId() const { return text::tabDMS; }
unsigned CLatLonJumpDegreesPage::GetTabTextId() const { return text::tabDegrees; }
unsigned CLatLonJumpSecondsPage::GetTabTextId() const { return text::tabSeconds; }

void CLatLonJumpDMSPage::DoDataExchange(CDataExchange* dx) {
  CLatLonJumpPage_Base::DoDataExchange(dx);
  // The same calls serve both directions: the angles start from the stored position, and only a
  // save writes them back to it.
  angle_2<double> lat{m_position.lat}, lon{m_position.lon};
  DDX_DMSInput(dx, control::dmsLatitude, m_lat, lat);
  DDX_DMSInput(dx, control::dmsLongitude, m_lon, lon);
  if (dx->m_bSaveAndValidate) m_position = latlon(lat.value, lon.value);
}

// Converts radians to the page's unit. A latitude of 35.5 degrees becomes 35.5 with a factor of 1
// and 127800 with a factor of 3600.
void CLatLonJumpNumberPage_Base::SetPosition(const latlon& p) {
  m_latitude = p.lat * jump_rad_to_deg * GetUnitFactor();
  m_longitude = p.lon * jump_rad_to_deg * GetUnitFactor();
}

latlon CLatLonJumpNumberPage_Base::GetPosition() const {
  return latlon(m_latitude / GetUnitFactor() / jump_rad_to_deg, m_longitude / GetUnitFactor() / jump_rad_to_deg);
}

bool CLatLonJumpNumberPage_Base::OnInitDialog() {
  CLatLonJumpPage_Base::OnInitDialog();
  const std::uint32_t flags = edit_filter::number_style | edit_filter::number_sign | edit_filter::number_point;
  m_latEdit.SubclassDlgItem(control::edtLatitude, *this);
  m_latEdit.SetFlags(flags);
  // The length counts the point but not the sign: 90.00000000 takes 11 places on the degrees page,
  // and 324000.000 takes 10 on the seconds page.
  m_latEdit.SetDigitLength(LatitudeDigits(), GetDecimals());
  m_lonEdit.SubclassDlgItem(control::edtLongitude, *this);
  m_lonEdit.SetFlags(flags);
  m_lonEdit.SetDigitLength(LongitudeDigits(), GetDecimals());
  const double f = GetUnitFactor();
  // The limits scale with the unit, so the seconds page prompts for -324000 to 324000 in latitude
  // and -648000 to 648000 in longitude. DoDataExchange checks against the same limits, and the two
  // must stay in step.
  m_latEdit.SetTakes(kwin::NumberBetweenPrompt(-90 * f, 90 * f));
  m_lonEdit.SetTakes(kwin::NumberBetweenPrompt(-180 * f, 180 * f));
  return true;
}

void CLatLonJumpNumberPage_Base::DoDataExchange(CDataExchange* dx) {
  CLatLonJumpPage_Base::DoDataExchange(dx);
  CKeloDataExchangeEx ex(dx, m_quiet);
  const double f = GetUnitFactor();
  // Works on copies; the members are assigned after both edits have been read and range-checked.
  double lat = m_latitude, lon = m_longitude;
  exchange_number(dx, control::edtLatitude, lat, GetDecimals(), m_quiet);
  DDV_MinMaxDouble(ex, lat, -90 * f, 90 * f);
  exchange_number(dx, control::edtLongitude, lon, GetDecimals(), m_quiet);
  DDV_MinMaxDouble(ex, lon, -180 * f, 180 * f);
  m_latitude = lat;
  m_longitude = lon;
}

// --- The dialog.

CLatLonJumpDialog::CLatLonJumpDialog(const latlon& position, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_position(position) {
  register_nav_dialogs();
  // The array order is the tab order, because ShowSelectedPage uses the tab's index directly as an
  // index into m_pages.
  m_pages[0] = std::make_unique<CLatLonJumpDMSPage>(m_tabs);
  m_pages[1] = std::make_unique<CLatLonJumpDegreesPage>(m_tabs);
  m_pages[2] = std::make_unique<CLatLonJumpSecondsPage>(m_tabs);
}

CLatLonJumpDialog::~CLatLonJumpDialog() {
  // The page windows are destroyed while m_pages and m_tabs still exist, since members are
  // destroyed only after this body has run.
  for (auto& p : m_pages) p->DestroyWindow();
}

bool CLatLonJumpDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_tabs.SubclassDlgItem(control::tab, *this);
  // With no page marked as shown, the ShowSelectedPage call below neither returns early nor reads
  // values from a page.
  m_shown = nullptr;
  wxWindow* tabs = m_tabs.GetWxWindow();
  wxWindow* self = GetWxWindow();
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    CLatLonJumpPage_Base& page = *m_pages[i];
    // Pages are children of the dialog, not of the tab control, so they are placed by the tab
    // control's own rectangle within the dialog.
    page.Create(page.GetDialogTemplateId(), &resources(), self);
    const CKeloString label = resources().getString(page.GetTabTextId());
    m_tabs.InsertItem(int(i), std::u16string(label.GetString(), std::size_t(label.GetLength())),
                      kwin::LPARAM(reinterpret_cast<std::intptr_t>(&page)));
    if (wxWindow* w = page.GetWxWindow()) w->Hide();
  }
  // The display area: the tab control below its row of tabs.
  kwin::RECT item{};
  m_tabs.GetItemRect(0, item);
  if (tabs) {
    const wxRect r = tabs->GetRect();
    // With the tab control at (10, 10), 300 by 200, and tabs ending at 24, top is 28 and a page
    // goes to (14, 38) with a size of 292 by 168.
    const int top = item.bottom + 4;
    for (auto& p : m_pages)
      if (wxWindow* w = p->GetWxWindow()) w->SetSize(r.x + 4, r.y + top, r.width - 8, r.height - top - 4);
  }
  m_tabs.SetCurSel(0);
  ShowSelectedPage();
  return true;
}

void CLatLonJumpDialog::ShowSelectedPage() {
  const int sel = m_tabs.GetCurSel();
  if (sel < 0 || sel >= int(m_pages.size())) return;
  CLatLonJumpPage_Base* next = m_pages[std::size_t(sel)].get();
  // Choosing the shown page again must not reload it, or text typed but not yet saved would be
  // overwritten.
  if (next == m_shown) return;
  if (m_shown) {
    // Quiet only for this one read: a refused value keeps the old m_position without a message,
    // and the flag is cleared so that a later OK reports refusals again.
    m_shown->m_quiet = true;
    if (m_shown->UpdateData(true)) m_position = m_shown->GetPosition();
    m_shown->m_quiet = false;
    if (wxWindow* w = m_shown->GetWxWindow()) w->Hide();
  }
  m_shown = next;
  m_shown->SetPosition(m_position);
  m_shown->UpdateData(false);
  if (wxWindow* w = m_shown->GetWxWindow()) w->Show();
}

void CLatLonJumpDialog::DoDataExchange(CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  if (!m_shown) return;
  if (!dx->m_bSaveAndValidate) {
    m_shown->SetPosition(m_position);
    m_shown->UpdateData(false);
    return;
  }
  // Only the shown page is read, since the hidden ones may still hold an older position. m_quiet
  // is off here, so a refusal can give its message.
  if (!m_shown->UpdateData(true)) dx->Fail();
  m_position = m_shown->GetPosition();
}

kwin::LRESULT CLatLonJumpDialog::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY) {
    const auto* h = reinterpret_cast<const kwin::NMHDR*>(lParam);
    if (h && h->idFrom == control::tab && h->code == kwin::TCN_SELCHANGE) {
      ShowSelectedPage();
      return 0;
    }
  }
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace std_plugin
