/*
 * Edits a list of favourites in place through one set of fields shared by all tabs. Tab i stands
 * for items[i], and m_current says which favourite the fields belong to, so tabs, items and
 * m_current have to change together. ShowCurrent loads the fields through UpdateData(false);
 * SelectTab and SwapTabs first store them through UpdateData(true), and a refused value keeps the
 * user on the current tab. Both directions run through DoDataExchange, which reads m_current to
 * find its favourite.
 */
#include "plugins/std/std_favorite_edit_dialog.h"

#include <wx/checkbox.h>
#include <wx/ctrlsub.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/wx_text.h"
#include "plugins/std/std_favorite_dialogs.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/ui_helpers.h"

namespace std_plugin {

using namespace Kelo;
using kwin::CDataExchange;

namespace {
// The controls that make sense only with a favourite shown; EnableFields switches them together.
constexpr unsigned field_ids[] = {control::edtName,   control::dmsLatitude,  control::dmsLongitude,
                                  control::edtAltitude, control::spnAltitude, control::edtHeading,
                                  control::spnHeading,  control::edtTilt,      control::spnTilt,
                                  control::chkInitialLocation, control::cmbTextureCategory,
                                  control::cmbVectorCategory,  control::cmbDemLevel, control::btnDelete};
// The position is the DEM level stored with the view, so level 2 is listed as 10m.
constexpr const char16_t* dem_labels[] = {u"50m", u"25m", u"10m", u"5m", u"1m"};
constexpr int tab_label_width = 150;

// Null when the control is missing or holds no items; callers test for it.
wxItemContainer* dialog_items(const kwin::CDialog& d, unsigned id) {
  return dynamic_cast<wxItemContainer*>(kwin::window_of(d.GetDlgItem(int(id))));
}

// DoDataExchange has no return after calling this, so it counts on Fail leaving the exchange;
// otherwise a refused name would go on to be stored.
void warn(kwin::CDataExchange* dx, unsigned editId, const CKeloString& text) {
  dx->PrepareEditCtrl(int(editId));
  KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION | MB_OK);
  dx->Fail();
}
}  // namespace

// The base class receives m_tabs before that member is constructed, so its constructor may keep
// the reference but not use the control. The list is held by reference too and must outlive the
// dialog.
CFavoriteEditDialog::CFavoriteEditDialog(CFavoriteList& list, dataset_manager_interface* datasets, bool allowInitial,
                                         wxWindow* parent)
    : CKeloThemedTabDialog(m_tabs, IDD, parent, false), m_list(list), m_datasets(datasets),
      m_allowInitial(allowInitial) {
  register_nav_dialogs();
}

bool CFavoriteEditDialog::OnInitDialog() {
  CKeloThemedTabDialog::OnInitDialog();
  m_tabs.SubclassDlgItem(control::tab, *this);
  m_tabs.EnableDrag(true);
  // Bound now, not at the first exchange: without a favourite the pickers
  // would show their own date.
  m_lat.SubclassWindow(GetDlgItem(control::dmsLatitude));
  m_lon.SubclassWindow(GetDlgItem(control::dmsLongitude));
  if (auto* name = dynamic_cast<wxTextEntry*>(kwin::window_of(GetDlgItem(control::edtName))))
    name->SetMaxLength(max_name);
  // The upper limits repeat those DoDataExchange checks when saving; change both together, or the
  // arrows reach values that are then refused.
  const unsigned spins[3][2] = {{control::spnAltitude, 20000000}, {control::spnHeading, 359}, {control::spnTilt, 90}};
  for (int i = 0; i < 3; ++i) {
    m_spins[std::size_t(i)].SubclassDlgItem(int(spins[i][0]), *this);
    m_spins[std::size_t(i)].SetRange32(0, int(spins[i][1]));
  }
  FillCategories(control::cmbTextureCategory,
                 m_datasets ? dataset_ptr(m_datasets->get_texture_dataset().get()) : dataset_ptr());
  FillCategories(control::cmbVectorCategory, m_datasets ? m_datasets->get_vector_dataset() : dataset_ptr());
  if (wxItemContainer* dem = dialog_items(*this, control::cmbDemLevel)) {
    // Each entry carries its value as client data, with -1 for none, so the row number is not the
    // value: level 0 sits in row 1.
    dem->Append(kwin::to_wx_text(u16(resources().getString(text::none))), reinterpret_cast<void*>(std::intptr_t(-1)));
    const dataset_ptr d = m_datasets ? m_datasets->get_dem_dataset() : dataset_ptr();
    // Capped at 5, the number of entries in dem_labels, whatever the dataset reports.
    const int levels = d ? std::min(d->category_count(), 5) : 0;
    for (int i = 0; i < levels; ++i) dem->Append(kwin::to_wx_text(dem_labels[i]), reinterpret_cast<void*>(std::intptr_t(i)));
  }
  // The tabs are inserted blank and get their text from UpdateLabels, which sets text only on
  // existing tabs.
  for (std::size_t i = 0; i < m_list.items.size(); ++i) m_tabs.InsertItem(int(i), u"");
  UpdateLabels();
  m_current = m_list.items.empty() ? -1 : 0;
  m_tabs.SetCurSel(m_current);
  ShowCurrent();
  return true;
}

void CFavoriteEditDialog::FillCategories(unsigned comboId, const dataset_ptr& dataset) {
  wxItemContainer* items = dialog_items(*this, comboId);
  if (!items) return;
  items->Append(kwin::to_wx_text(u16(resources().getString(text::none))), reinterpret_cast<void*>(std::intptr_t(-1)));
  if (!dataset) return;
  const dataset_attributes* attributes = m_datasets ? &m_datasets->get_attributes() : nullptr;
  for (int i = 0; i < dataset->category_count(); ++i) {
    // Categories with attribute bit 0 set are left out, except category 0. With category 2 left
    // out, category 3 moves up to row 3, after none, 0 and 1; its client data still says 3.
    if (i > 0 && attributes && (attributes->get_attributes(data_type(dataset->id()), i) & 1)) continue;
    const char16_t* label = dataset->category_label(i);
    items->Append(kwin::to_wx_text(label ? label : u""), reinterpret_cast<void*>(std::intptr_t(i)));
  }
}

// Gives the selected entry's client data, not its row. A missing control, no selection and the
// none entry all come out as -1.
int CFavoriteEditDialog::ComboValue(unsigned id) const {
  wxItemContainer* items = dialog_items(*this, id);
  auto* choice = dynamic_cast<wxItemContainerImmutable*>(items);
  if (!items || !choice || choice->GetSelection() < 0) return -1;
  return int(reinterpret_cast<std::intptr_t>(items->GetClientData(unsigned(choice->GetSelection()))));
}

void CFavoriteEditDialog::SelectComboValue(unsigned id, int value) {
  wxItemContainer* items = dialog_items(*this, id);
  if (!items || items->GetCount() == 0) return;
  // Row 0 is the none entry, appended first, and stays the choice when no entry carries the value,
  // as for a category left out of the list.
  unsigned at = 0;
  for (unsigned i = 0; i < items->GetCount(); ++i)
    if (int(reinterpret_cast<std::intptr_t>(items->GetClientData(i))) == value) at = i;
  items->SetSelection(int(at));
}

void CFavoriteEditDialog::UpdateLabels() {
  CKeloAbbreviateString fit(&m_tabs);
  for (std::size_t i = 0; i < m_list.items.size(); ++i) {
    // The name is shortened to 150 before the mark for the initial location is put in front, so a
    // marked label comes out wider than that.
    CKeloString label = fit.Abbreviate(m_list.items[i].name, tab_label_width);
    if (int(i) == m_list.initial) label = CKeloString(u"* ") + label;
    kwin::TCITEM item;
    item.mask = kwin::TCIF_TEXT;
    item.text = u16(label);
    m_tabs.SetItem(int(i), item);
  }
  if (wxWindow* w = m_tabs.GetWxWindow()) w->Refresh();
}

void CFavoriteEditDialog::EnableFields(bool enable) {
  for (unsigned id : field_ids) kwin::EnableWindow(GetDlgItem(int(id)), enable);
  // Comes after the loop, which has just enabled this check along with the rest; the caller's
  // permission has the last word.
  if (enable) kwin::EnableWindow(GetDlgItem(control::chkInitialLocation), m_allowInitial);
}

void CFavoriteEditDialog::ShowCurrent() {
  // False for an empty list, where m_current is -1. The fields are then blanked by hand, because
  // DoDataExchange returns early without a favourite.
  const bool any = m_current >= 0 && std::size_t(m_current) < m_list.items.size();
  EnableFields(any);
  m_lat.SetValid(any);
  m_lon.SetValid(any);
  if (!any) {
    for (unsigned id : {control::edtName, control::edtAltitude, control::edtHeading, control::edtTilt})
      SetDlgItemText(int(id), u"");
    for (unsigned id : {control::cmbTextureCategory, control::cmbVectorCategory, control::cmbDemLevel}) {
      kwin::CComboBox box;
      box.UseHandle(GetDlgItem(int(id)));
      box.SetCurSel(-1);
    }
    if (auto* check = dynamic_cast<wxCheckBox*>(kwin::window_of(GetDlgItem(control::chkInitialLocation))))
      check->SetValue(false);
    // A greyed field (Delete, just pressed) would keep the keys from the
    // dialog: Escape and Return would do nothing.
    if (!kwin::IsWindowEnabled(kwin::GetFocus())) kwin::SetFocus(m_tabs.GetSafeHwnd());
    return;
  }
  UpdateData(false);
  // While the focus is on the tabs it stays there, so the keyboard can go on moving between them.
  // Otherwise the name is focused and selected, ready to be overtyped.
  if (kwin::GetFocus() != m_tabs.GetSafeHwnd()) {
    kwin::SetFocus(GetDlgItem(control::edtName));
    if (auto* name = dynamic_cast<wxTextEntry*>(kwin::window_of(GetDlgItem(control::edtName)))) name->SelectAll();
  }
}

void CFavoriteEditDialog::DoDataExchange(CDataExchange* dx) {
  CKeloThemedTabDialog::DoDataExchange(dx);
  // With no favourite there is nothing to exchange and nothing to refuse, so UpdateData does not
  // fail on an empty list.
  if (m_current < 0 || std::size_t(m_current) >= m_list.items.size()) return;
  CFavoriteItem& item = m_list.items[std::size_t(m_current)];
  const favorite_fields shown = shown_fields(item.view);
  // Locals start from the stored values. When loading they are written to the controls; when
  // saving the controls overwrite them, and the item changes only after every check has passed.
  int altitude = int(shown.altitude), heading = int(shown.heading), tilt = int(shown.tilt);
  angle_2<double> lat{item.view.m_camera.location.lat}, lon{item.view.m_camera.location.lon};
  std::u16string name = u16(item.name);
  int initial = m_list.initial == m_current ? 1 : 0;
  if (!dx->m_bSaveAndValidate) {
    SetDlgItemText(control::edtName, name);
    DDX_DMSInput(dx, control::dmsLatitude, m_lat, lat);
    DDX_DMSInput(dx, control::dmsLongitude, m_lon, lon);
    kwin::DDX_Text(dx, control::edtAltitude, altitude);
    kwin::DDX_Text(dx, control::edtHeading, heading);
    kwin::DDX_Text(dx, control::edtTilt, tilt);
    kwin::DDX_Check(dx, control::chkInitialLocation, initial);
    auto category = [&](unsigned id, const CKeloString& n, const dataset_ptr& d) {
      // Views store category names while the lists carry indices, so the name is looked up in the
      // dataset. No dataset or an empty name selects none.
      SelectComboValue(id, d && !n.IsEmpty() ? d->find_category(n.GetString()) : -1);
    };
    category(control::cmbTextureCategory, item.view.m_textureCategory,
             m_datasets ? dataset_ptr(m_datasets->get_texture_dataset().get()) : dataset_ptr());
    category(control::cmbVectorCategory, item.view.m_vectorCategory,
             m_datasets ? m_datasets->get_vector_dataset() : dataset_ptr());
    SelectComboValue(control::cmbDemLevel, item.view.m_demLevel);
    return;
  }
  const CKeloString typed = TrimFavoriteName(CKeloString(GetDlgItemText(control::edtName).c_str()));
  // Makes the name the field a failure refers to, before its two checks.
  dx->PrepareEditCtrl(control::edtName);
  if (typed.IsEmpty()) warn(dx, control::edtName, resources().getString(text::noFavoriteName));
  // A favourite may keep its own name; only a changed name is looked up among the others.
  if (typed != item.name && m_list.Find(typed) >= 0)
    warn(dx, control::edtName, resources().formatString(text::isAlreadyDefined, typed.GetString()));
  DDX_DMSInput(dx, control::dmsLatitude, m_lat, lat);
  DDX_DMSInput(dx, control::dmsLongitude, m_lon, lon);
  // The limits match the spin ranges set in OnInitDialog.
  kwin::DDX_TextInRange(dx, control::edtAltitude, altitude, 0, 20000000);
  kwin::DDX_TextInRange(dx, control::edtHeading, heading, 0, 359);
  kwin::DDX_TextInRange(dx, control::edtTilt, tilt, 0, 90);
  kwin::DDX_Check(dx, control::chkInitialLocation, initial);
  // Turns the chosen index back into the name the view stores; none or a missing dataset gives an
  // empty name.
  auto category_name = [&](unsigned id, const dataset_ptr& d) {
    const int index = ComboValue(id);
    const char16_t* n = d && index >= 0 ? d->category_name(index) : nullptr;
    return CKeloString(n ? n : u"");
  };
  const CKeloString texture = category_name(
      control::cmbTextureCategory, m_datasets ? dataset_ptr(m_datasets->get_texture_dataset().get()) : dataset_ptr());
  const CKeloString vector =
      category_name(control::cmbVectorCategory, m_datasets ? m_datasets->get_vector_dataset() : dataset_ptr());
  // First write to the favourite. The view is built anew from the fields instead of being patched,
  // so a further setting of the view would have to be passed here to survive an edit.
  item.view = view_from_fields(latlon(lat.value, lon.value),
                               {unsigned(altitude), unsigned(heading), unsigned(tilt)}, texture, vector,
                               ComboValue(control::cmbDemLevel));
  item.name = typed;
  // Set by every successful save, whether or not a value differs.
  m_list.modified = true;
  // One index holds the mark, so checking it here takes it from any other favourite, and
  // unchecking clears it only if this one had it. With initial = 2 and tab 0 shown, checked gives
  // 0 and unchecked leaves 2.
  if (initial)
    m_list.initial = m_current;
  else if (m_list.initial == m_current)
    m_list.initial = -1;
  // The name or the initial mark may have changed, and a mark moved here also has to vanish from
  // another tab.
  UpdateLabels();
}

bool CFavoriteEditDialog::SelectTab(int index) {
  if (index == m_current) return true;
  // Has to run while m_current is still the old index, since the exchange writes to that
  // favourite. After a click the control already shows the new tab, so a refusal selects the old
  // one again.
  if (m_current >= 0 && !UpdateData(true)) {
    m_tabs.SetCurSel(m_current);
    return false;
  }
  m_current = index;
  m_tabs.SetCurSel(index);
  ShowCurrent();
  return true;
}

// Does not store the fields first: edits not yet saved go with the favourite, and an invalid field
// cannot block the deletion.
void CFavoriteEditDialog::DeleteCurrent() {
  if (m_current < 0 || std::size_t(m_current) >= m_list.items.size()) return;
  const CKeloString question = resources().formatString(text::queryDelete, m_list.items[std::size_t(m_current)].name.GetString());
  if (KeloMessageBox(question.GetString(), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  const int removed = m_current;
  m_list.Remove(removed);
  m_tabs.DeleteItem(removed);
  // The favourite that moves into the gap is shown, or the new last one. Of four, deleting index 1
  // shows index 1 again, deleting index 3 gives min(3, 2) = 2, and deleting the only one gives -1.
  m_current = m_list.items.empty() ? -1 : std::min(removed, int(m_list.items.size()) - 1);
  m_tabs.SetCurSel(m_current);
  UpdateLabels();
  ShowCurrent();
}

void CFavoriteEditDialog::SwapTabs(int from, int to) {
  const int n = int(m_list.items.size());
  if (from < 0 || to < 0 || from >= n || to >= n || from == to) return;
  // The fields belong to m_current, which need not be either dragged tab, and are stored before
  // the indices change meaning. A refused value cancels the swap.
  if (!UpdateData(true)) return;
  m_list.Swap(from, to);
  // The dragged favourite becomes the shown one at its new place. The tabs themselves do not move;
  // UpdateLabels gives them the swapped names.
  m_current = to;
  m_tabs.SetCurSel(to);
  UpdateLabels();
  ShowCurrent();
}

bool CFavoriteEditDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  if (id == control::btnDelete && code == kwin::BN_CLICKED) {
    DeleteCurrent();
    return true;
  }
  return CKeloThemedTabDialog::OnCommand(wParam, lParam);
}

kwin::LRESULT CFavoriteEditDialog::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY) {
    const auto* h = reinterpret_cast<const kwin::NMHDR*>(lParam);
    if (h && h->idFrom == control::tab && h->code == kwin::TCN_SELCHANGE) {
      // The control has already changed its selection by now; SelectTab brings m_current into line
      // or puts the old tab back.
      SelectTab(m_tabs.GetCurSel());
      return 0;
    }
    // A tab's tip is the favourite's whole name.
    if (h && h->code == kwin::TTN_GETDISPINFOW && h->hwndFrom == m_tabs.GetSafeHwnd()) {
      auto* info = reinterpret_cast<kwin::NMTTDISPINFOW*>(lParam);
      // For tips idFrom is the tab's index, not a control id, and is checked against the list
      // before use.
      if (h->idFrom < m_list.items.size()) info->text = u16(m_list.items[h->idFrom].name);
      return 0;
    }
    if (h && h->idFrom == control::tab && h->code == TCN_KELO_SWAPTAB) {
      const auto* swap = reinterpret_cast<const NMKELOSWAPTAB*>(lParam);
      SwapTabs(swap->from, swap->to);
      // The answer is 1 even when SwapTabs left the order as it was.
      return 1;
    }
  }
  return CKeloThemedTabDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace std_plugin
