// The effect settings pane, its sheet and its two pages.
#include "plugins/std/std_effect_pane.h"

#include <wx/dcclient.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <mutex>

#include "platform/ui/cmd_ui.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dc.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "stdeffects_dialogs.h"
#include "ui/framework/module_images.h"

namespace std_plugin {

using namespace Kelo;
using kwin::LRESULT;

// Runs the effect settings user interface: a sheet with a page list and an apply button, two pages
// for transport and weather, and the pane that owns all three. Creation goes from the pane to the
// sheet and then to the pages, since each needs its parent's window. A change on a page enables
// the sheet's button; pressing it makes each listed page read its controls and hand the values to
// its settings object, which gets the view. List rows carry an index as item data, and that index,
// not the row number, leads to the page or vehicle.
void register_effect_dialogs() {
  static std::once_flag once;
  // Only the address of this byte matters: it is the key under which the templates are registered
  // and then added as a resource module.
  static const char module = 0;
  std::call_once(once, [] {
    stdeffects_register_dialogs(&module);
    kwin::add_resource_module(&module);
  });
}

namespace {

// Indexes into the sheet's image list, which is copied from the module's default one; both the
// page list and the title band use them.
constexpr int transport_image = 1, weather_image = 1;

wxWindow* item_window(const kwin::CWnd& dialog, unsigned id) { return kwin::window_of(dialog.GetDlgItem(int(id))); }

// Child dialogs without a sizing border, whatever the template says.
kwin::DWORD child_style(kwin::DWORD style) {
  return (style & ~(kwin::WS_POPUP | kwin::WS_CAPTION | kwin::WS_THICKFRAME | kwin::WS_SYSMENU)) | kwin::WS_CHILD;
}

resource_mgr& texts() { return const_cast<resource_mgr&>(resources()); }

}  // namespace

// --- Pages, common.

CEffectSettingPage::CEffectSettingPage(CStdModule& module, unsigned templateId, unsigned titleText, int image)
    : CKeloDialog(true),
      m_module(module),
      m_templateId(templateId),
      m_title(resources().getString(titleText)),
      m_image(image) {
  // Done in the constructor so that the templates are known before a window is made from one.
  // Pages and sheet can each call it, as the work runs once.
  register_effect_dialogs();
}

// The sheet's window must already exist, because it becomes the parent. m_sheet is set first, so a
// control message arriving during creation already finds the sheet.
bool CEffectSettingPage::CreatePage(CEffectSettingSheet& sheet) {
  m_sheet = &sheet;
  return Create(m_templateId, &resources(), sheet.GetWxWindow()) != 0;
}

kwin::DWORD CEffectSettingPage::CreationStyle(kwin::DWORD style) const { return child_style(style); }

void CEffectSettingPage::EnableApply() {
  if (m_sheet) m_sheet->EnableApply(true);
}

bool CEffectSettingPage::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  // Any button click other than OK or Cancel counts as a changed value, so a new check box on a
  // page needs no entry here; a new combo box does.
  const bool check = code == kwin::BN_CLICKED && id != kwin::IDOK && id != kwin::IDCANCEL;
  if (check || (id == control::cmbPreset && code == kwin::CBN_SELCHANGE)) {
    EnableApply();
    return true;
  }
  // Return and Escape in a page close nothing: the pane stays.
  if (code == kwin::BN_CLICKED) return true;
  return CKeloDialog::OnCommand(wParam, lParam);
}

// --- Transport page.

CEffectSettingTransportPage::CEffectSettingTransportPage(CStdModule& module)
    : CEffectSettingPage(module, dialog::effectSettingTransport, text::transport, transport_image) {}

CEffectSettingTransportPage::~CEffectSettingTransportPage() = default;

const CKeloLayoutMgr::LayoutInfo& CEffectSettingTransportPage::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutData rows[] = {
      {control::stcSettings, LAYOUT_HSTRETCH | LAYOUT_TOP},
      {control::lstVehicle, LAYOUT_HSTRETCH | LAYOUT_VSTRETCH},
      {control::chkShowTransport, LAYOUT_LEFT | LAYOUT_TOP},
      {control::chkEnableTransport, LAYOUT_LEFT | LAYOUT_TOP},
      {control::stcVehicleList, LAYOUT_LEFT | LAYOUT_TOP},
      {CKeloLayoutMgr::END_ID, 0},
  };
  // Both tables are static because the returned reference and the pointer to the rows must outlive
  // the call. The second member links to the base dialog's layout.
  static const CKeloLayoutMgr::LayoutInfo info = {rows, &CKeloDialog::GetLayoutInfo()};
  return info;
}

bool CEffectSettingTransportPage::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_sample = m_module.vehicle_sample();
  m_list.SubclassDlgItem(int(control::lstVehicle), *this);
  InitListColumns(texts(), m_list, 2, true, 0, 0);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | kwin::LVS_EX_FULLROWSELECT);
  return true;
}

void CEffectSettingTransportPage::DoDataExchange(kwin::CDataExchange* dx) {
  kwin::DDX_Check(dx, int(control::chkShowTransport), m_show);
  kwin::DDX_Check(dx, int(control::chkEnableTransport), m_move);
}

// Changes only the members. The check boxes show the new flags after the next Refresh, so call
// that afterwards.
void CEffectSettingTransportPage::Attach(CVehicleSample& sample) {
  m_sample = &sample;
  m_settings.SetTransport(sample.transport);
  m_show = sample.show ? 1 : 0;
  m_move = sample.move ? 1 : 0;
}

void CEffectSettingTransportPage::AddVehicle(const intrusive_ptr<transport_vehicle>& vehicle) {
  const std::size_t before = m_settings.rows().size();
  m_settings.AddVehicle(vehicle);
  // The settings may decline a vehicle. An unchanged row count reveals that, and the list then
  // gets no row either.
  if (m_settings.rows().size() == before) return;
  const CEffectTransportSettings::row& r = m_settings.rows().back();
  const int at = m_list.InsertItem(m_list.GetItemCount(), to_u16string(r.route));
  if (at < 0) return;
  m_list.SetItemText(at, 1, to_u16string(r.name));
  // The old row count is the index of the row just added: with two rows before, the new one is
  // number 2. SyncSelection reads it back, so the link does not depend on the list position.
  m_list.SetItemData(at, before);
}

void CEffectSettingTransportPage::Apply() {
  UpdateData(true);
  m_settings.show = m_show != 0;
  m_settings.move = m_move != 0;
  // The flags are copied back to the sample so that the animation and the page agree; without a
  // sample only the settings change.
  if (m_sample) {
    m_sample->show = m_settings.show;
    m_sample->move = m_settings.move;
  }
  // The settings call back with the move flag, and the page turns it into starting or pausing the
  // module's timer. A timer id of 0 means there is none, and the callback does nothing.
  m_settings.Apply(m_module.view(), [this](bool move) {
    const std::uint64_t timer = m_module.vehicle_timer();
    if (timer == 0) return;
    if (move)
      m_module.restart_timer(timer, CVehicleSample::timer_interval);
    else
      m_module.pause_timer(timer);
  });
}

void CEffectSettingTransportPage::Refresh() { UpdateData(false); }

// Copies the list's selection into the settings, with -1 for no selection or no list window.
// Nothing updates m_settings.selected when the user clicks a row, so this must run before each use
// of CanGoto, CanRide, Goto or Ride.
void CEffectSettingTransportPage::SyncSelection() {
  const int row = m_list.GetSafeHwnd() ? m_list.GetNextItem(-1, kwin::LVNI_SELECTED) : -1;
  m_settings.selected = row >= 0 ? int(m_list.GetItemData(row)) : -1;
}

// The row index is used only after CanGoto agrees. The returned pointer is borrowed: the settings
// row holds the reference.
transport_vehicle* CEffectSettingTransportPage::SelectedVehicle() {
  SyncSelection();
  return m_settings.CanGoto() ? m_settings.rows()[std::size_t(m_settings.selected)].vehicle.get() : nullptr;
}

bool CEffectSettingTransportPage::OnCmdMsg(unsigned id) {
  // An id of 0 stands for a command that is not available, so it must not match. In the ride range
  // the offset is the choice: ride + 2 calls Ride(2).
  const unsigned go = cmd::id(cmd::effectTransportGoto), ride = cmd::id(cmd::effectTransportRide1);
  if (go != 0 && id == go) {
    SyncSelection();
    m_settings.Goto(m_module.view());
    return true;
  }
  if (ride != 0 && id >= ride && id < ride + unsigned(CEffectTransportSettings::ride_command_count)) {
    SyncSelection();
    m_settings.Ride(int(id - ride));
    return true;
  }
  return false;
}

// Tests the same ids as OnCmdMsg and syncs the selection likewise, so an item's enabled state
// reflects the row the command would act on. Keep the two in step.
bool CEffectSettingTransportPage::OnUpdateCmdUI(kwin::CCmdUI& ui) {
  const unsigned go = cmd::id(cmd::effectTransportGoto), ride = cmd::id(cmd::effectTransportRide1);
  if (go != 0 && ui.m_nID == go) {
    SyncSelection();
    ui.Enable(m_settings.CanGoto());
    return true;
  }
  if (ride != 0 && ui.m_nID >= ride && ui.m_nID < ride + unsigned(CEffectTransportSettings::ride_command_count)) {
    SyncSelection();
    ui.Enable(m_settings.CanRide(int(ui.m_nID - ride)));
    return true;
  }
  return false;
}

LRESULT CEffectSettingTransportPage::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY) {
    const auto* h = reinterpret_cast<const kwin::NMHDR*>(lParam);
    if (h && h->idFrom == control::lstVehicle && h->code == kwin::NM_RCLICK) {
      // The popup opens at the mouse position in screen coordinates. Returning 0 ends the handling
      // here, so the base class does not see this click.
      const wxPoint at = wxGetMousePosition();
      m_module.ShowPopup(u"effectTransportSetting", point2i{at.x, at.y});
      return 0;
    }
  }
  return CEffectSettingPage::WindowProc(msg, wParam, lParam);
}

// --- Weather page.

CEffectSettingWeatherPage::CEffectSettingWeatherPage(CStdModule& module)
    : CEffectSettingPage(module, dialog::effectSettingWeather, text::weather, weather_image), m_settings(nullptr) {}

const CKeloLayoutMgr::LayoutInfo& CEffectSettingWeatherPage::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutData rows[] = {
      {control::cmbPreset, LAYOUT_HSTRETCH | LAYOUT_TOP},
      {control::stcWeather, LAYOUT_LEFT | LAYOUT_TOP},
      {control::chkShowRain, LAYOUT_LEFT | LAYOUT_TOP},
      {control::chkShowSnow, LAYOUT_LEFT | LAYOUT_TOP},
      {control::chkEnableAnimation, LAYOUT_LEFT | LAYOUT_TOP},
      {CKeloLayoutMgr::END_ID, 0},
  };
  static const CKeloLayoutMgr::LayoutInfo info = {rows, &CKeloDialog::GetLayoutInfo()};
  return info;
}

bool CEffectSettingWeatherPage::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  intrusive_ptr<weather> w;
  // Without a view w stays null, and the settings are built on that null just as in the
  // constructor.
  if (glview* v = m_module.view()) v->get_weather(w);
  m_settings = CEffectWeatherSettings(w);
  m_combo.SubclassDlgItem(int(control::cmbPreset), *this);
  // The combo box is filled in the order of Presets(), because Apply passes the chosen position on
  // as the preset number. Sorting the entries would break that link.
  for (const std::string& name : m_settings.Presets()) m_combo.AddString(to_u16string(name));
  m_combo.SetCurSel(0);
  return true;
}

void CEffectSettingWeatherPage::DoDataExchange(kwin::CDataExchange* dx) {
  kwin::DDX_Check(dx, int(control::chkShowRain), m_rain);
  kwin::DDX_Check(dx, int(control::chkShowSnow), m_snow);
  kwin::DDX_Check(dx, int(control::chkEnableAnimation), m_animation);
}

// The settings are refreshed first, then copied to the check box members, and only then written to
// the controls. The preset choice is not touched.
void CEffectSettingWeatherPage::Refresh() {
  m_settings.Refresh();
  m_rain = m_settings.rain ? 1 : 0;
  m_snow = m_settings.snow ? 1 : 0;
  m_animation = m_settings.animation ? 1 : 0;
  UpdateData(false);
}

void CEffectSettingWeatherPage::Apply() {
  UpdateData(true);
  m_settings.rain = m_rain != 0;
  m_settings.snow = m_snow != 0;
  m_settings.animation = m_animation != 0;
  // -1 stands for no preset, both when the combo box has no window and when nothing is chosen in
  // it.
  m_settings.preset = m_combo.GetSafeHwnd() ? m_combo.GetCurSel() : -1;
  m_settings.Apply(m_module.view());
}

// --- Sheet.

CEffectSettingSheet::CEffectSettingSheet(CStdModule& module) : CKeloDialog(true), m_module(module) {
  register_effect_dialogs();
}

CEffectSettingSheet::~CEffectSettingSheet() = default;

kwin::DWORD CEffectSettingSheet::CreationStyle(kwin::DWORD style) const { return child_style(style); }

const CKeloLayoutMgr::LayoutInfo& CEffectSettingSheet::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutData rows[] = {
      {control::list, LAYOUT_LEFT | LAYOUT_VSTRETCH},
      {control::btnApply, LAYOUT_LEFT | LAYOUT_BOTTOM},
      {control::stcTitle, LAYOUT_HSTRETCH | LAYOUT_TOP},
      {control::page, LAYOUT_HSTRETCH | LAYOUT_VSTRETCH},
      {CKeloLayoutMgr::END_ID, 0},
  };
  static const CKeloLayoutMgr::LayoutInfo info = {rows, &CKeloDialog::GetLayoutInfo()};
  return info;
}

// Gives the control's place relative to the sheet as edges instead of a size: a control at (150,
// 30), 200 wide and 20 high, becomes {150, 30, 350, 50}. A missing control gives an empty
// rectangle.
kwin::RECT CEffectSettingSheet::ItemRect(unsigned id) const {
  wxWindow* w = item_window(*this, id);
  if (!w) return kwin::RECT{0, 0, 0, 0};
  const wxRect r = w->GetRect();
  return kwin::RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

bool CEffectSettingSheet::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // The two statics only mark where the band and the pages go.
  for (unsigned id : {control::stcTitle, control::page})
    if (wxWindow* w = item_window(*this, id)) w->Hide();
  m_list.SubclassDlgItem(int(control::list), *this);
  InitListColumns(texts(), m_list, 1, true, 0, 0);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | kwin::LVS_EX_FULLROWSELECT);
  copy_to_icon_list(m_module.default_image_list(), m_images);
  m_list.SetImageList(&m_images, kwin::LVSIL_SMALL);
  if (wxWindow* w = GetWxWindow()) w->Bind(wxEVT_PAINT, [this](wxPaintEvent&) { Paint(); });
  m_current = -1;
  // No page has been added yet, so this only draws an empty band, which gives Paint a bitmap to
  // copy from the start.
  ShowPage(-1);
  return true;
}

bool CEffectSettingSheet::AddPage(CEffectSettingPage& page) {
  // The window is made before the row, so a page that cannot be created never appears in the list.
  if (!page.CreatePage(*this)) return false;
  kwin::LVITEM item;
  item.mask = kwin::LVIF_TEXT | kwin::LVIF_IMAGE | kwin::LVIF_PARAM;
  item.iItem = m_list.GetItemCount();
  // Kept in a local because pszText only points at the characters, which must stay valid until
  // InsertItem returns.
  const std::u16string title(page.Title().GetString(), std::size_t(page.Title().GetLength()));
  item.pszText = title.c_str();
  item.iImage = page.Image();
  // The size before push_back is the index the page is about to get: 0 for the first page, 1 for
  // the second. The push must therefore follow a successful insert directly.
  item.lParam = kwin::LPARAM(m_pages.size());
  if (m_list.InsertItem(item) < 0) return false;
  // Only the pointer is stored, so the page must outlive its use by the sheet.
  m_pages.push_back(&page);
  return true;
}

void CEffectSettingSheet::ShowPage(int index) {
  const bool row = index >= 0 && index < m_list.GetItemCount();
  // The page count serves as "no page": no loop index reaches it, so for an invalid row every page
  // is hidden. m_current is not set here; the caller looks after it.
  const std::size_t shown = row ? std::size_t(m_list.GetItemData(index)) : m_pages.size();
  const kwin::RECT area = ItemRect(control::page);
  for (std::size_t i = 0; i < m_pages.size(); ++i) {
    wxWindow* w = m_pages[i]->GetWxWindow();
    if (!w) continue;
    if (i == shown) {
      w->SetSize(area.left, area.top, area.width(), area.height());
      w->Show();
    } else {
      w->Hide();
    }
  }
  DrawBand(index);
}

// Hidden pages are resized as well, so each already fits when it is shown later.
void CEffectSettingSheet::PlacePages() {
  const kwin::RECT area = ItemRect(control::page);
  for (CEffectSettingPage* p : m_pages)
    if (wxWindow* w = p->GetWxWindow()) w->SetSize(area.left, area.top, area.width(), area.height());
}

void CEffectSettingSheet::DrawBand(int index) {
  const kwin::RECT r = ItemRect(control::stcTitle);
  // At least one pixel each way, since the title control may be missing or squeezed to nothing and
  // the bitmap still needs a size.
  const int w = std::max(int(r.width()), 1), h = std::max(int(r.height()), 1);
  m_band.CKeloScreenDC::create(kwin::SIZE{w, h});
  std::u16string title;
  int image = -1;
  if (index >= 0 && index < m_list.GetItemCount()) {
    // Titles are cut to 255 characters for drawing; the list keeps the full text.
    title = m_list.GetItemText(index, 0).substr(0, 255);
    const std::size_t page = std::size_t(m_list.GetItemData(index));
    if (page < m_pages.size()) image = m_pages[page]->Image();
  }
  draw_effect_title_band(m_band, w, h, title, &m_images, image);
  // Drawing goes to the off-screen band only, so the area has to be invalidated for Paint to copy
  // it. The background is not erased, which avoids flicker.
  if (wxWindow* self = GetWxWindow()) self->RefreshRect(wxRect(r.left, r.top, w + 1, h + 1), false);
}

void CEffectSettingSheet::Paint() {
  wxWindow* self = GetWxWindow();
  if (!self) return;
  // A wxPaintDC is needed even if the band turns out empty, because creating it inside the paint
  // handler validates the window.
  wxPaintDC target(self);
  kwin::window_dc dc(target);
  const kwin::RECT r = ItemRect(control::stcTitle);
  dc.BitBlt(r.left, r.top, m_band.width(), m_band.height(), &m_band, 0, 0, kwin::SRCCOPY);
}

void CEffectSettingSheet::EnableApply(bool enable) { kwin::EnableWindow(GetDlgItem(int(control::btnApply)), enable); }

bool CEffectSettingSheet::ApplyEnabled() const {
  wxWindow* w = item_window(*this, control::btnApply);
  return w && w->IsEnabled();
}

bool CEffectSettingSheet::ApplyAll() {
  std::vector<CEffectSettingPage*> ordered;
  for (int i = 0; i < m_list.GetItemCount(); ++i) {
    const std::size_t page = std::size_t(m_list.GetItemData(i));
    if (page < m_pages.size()) ordered.push_back(m_pages[page]);
  }
  // All pages are asked before the first is applied. With a single loop, a refusal by the second
  // page would leave the first one already applied.
  for (CEffectSettingPage* p : ordered)
    if (!p->CanApply()) return false;
  for (CEffectSettingPage* p : ordered) p->Apply();
  EnableApply(false);
  return true;
}

bool CEffectSettingSheet::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  if (id == control::btnApply && code == kwin::BN_CLICKED) {
    // When a page refuses, the button stays enabled and the user can try again.
    ApplyAll();
    return true;
  }
  // Return and Escape close nothing: the sheet lives in a pane.
  if (code == kwin::BN_CLICKED && (id == kwin::IDOK || id == kwin::IDCANCEL)) return true;
  return CKeloDialog::OnCommand(wParam, lParam);
}

LRESULT CEffectSettingSheet::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY) {
    const auto* h = reinterpret_cast<const kwin::NMHDR*>(lParam);
    if (h && h->idFrom == control::list && h->code == kwin::LVN_ITEMCHANGED) {
      const auto* n = reinterpret_cast<const kwin::NMLISTVIEW*>(lParam);
      // The exclusive or leaves the bits that changed. A row that only gains the focus has the
      // same selected bit before and after, so the page is not switched.
      if (((n->uNewState ^ n->uOldState) & kwin::LVIS_SELECTED) != 0) {
        // The list is asked rather than the notification, so a row losing its selection gives -1
        // when no other is selected, and the page area goes blank.
        m_current = m_list.GetNextItem(-1, kwin::LVNI_SELECTED);
        ShowPage(m_current);
      }
      return 0;
    }
  }
  if (msg == kwin::WM_WINDOWPOSCHANGED) {
    // The base class goes first: pages and band are placed by the rectangles of the marker
    // controls, which its layout has to move beforehand.
    const LRESULT r = CKeloDialog::WindowProc(msg, wParam, lParam);
    PlacePages();
    DrawBand(m_current);
    return r;
  }
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

// --- Pane.

CEffectSettingPane::CEffectSettingPane(CStdModule& module)
    : CKeloDockablePane(module), m_sheet(module), m_transport(module), m_weather(module) {}

// Members are destroyed in reverse order of declaration, so both pages go before the sheet that
// points to them.
CEffectSettingPane::~CEffectSettingPane() = default;

bool CEffectSettingPane::OnCreate() {
  if (!m_sheet.Create(dialog::effectSettingSheet, &resources(), GetWxWindow())) return false;
  m_sheet.AddPage(m_transport);
  m_sheet.AddPage(m_weather);
  kwin::CListCtrl& list = m_sheet.PageList();
  // Runs backwards so that the other rows are cleared before row 0 is selected, and the last
  // selection change is the one for the first page.
  for (int i = list.GetItemCount() - 1; i >= 0; --i)
    list.SetItemState(i, i == 0 ? kwin::LVIS_SELECTED : 0u, kwin::LVIS_SELECTED);
  // Called directly as well, so the first page shows even if the list sent no selection change.
  m_sheet.ShowPage(0);
  if (wxWindow* w = m_sheet.GetWxWindow()) w->Show();
  return true;
}

void CEffectSettingPane::OnSize(const kwin::SIZE& size) {
  // The sheet fills the whole pane; its own handling of the size change then places the pages and
  // redraws the band.
  if (wxWindow* w = m_sheet.GetWxWindow()) w->SetSize(0, 0, size.cx, size.cy);
}

}  // namespace std_plugin
