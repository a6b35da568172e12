/*
 * Runs the item operations of combo and list boxes on the toolkit's shared item container, so one
 * set of methods serves both kinds. Each method looks the container up again from the object's
 * window and keeps nothing itself. Where the window is missing or has no items, the queries and
 * changes return a failure value instead of stopping the program. SubclassDlgItem binds the object
 * to a dialog's control, and the other methods have a box to work on once a window is bound.
 */
#include "platform/ui/item_boxes.h"

#include <wx/combobox.h>
#include <wx/ctrlsub.h>
#include <wx/window.h>

namespace kwin {

namespace {

wxItemContainer* box_of(const CWnd& w) { return dynamic_cast<wxItemContainer*>(w.GetWxWindow()); }

// The order matters: null and negative are ruled out before the cast, which would turn -1 into a
// huge unsigned number.
bool in_range(const wxItemContainer* box, int index) {
  return box && index >= 0 && static_cast<unsigned>(index) < box->GetCount();
}

}  // namespace

int CItemBox::GetCount() const {
  const wxItemContainer* box = box_of(*this);
  return box ? static_cast<int>(box->GetCount()) : 0;
}

std::uintptr_t CItemBox::GetItemData(int index) const {
  const wxItemContainer* box = box_of(*this);
  if (!in_range(box, index)) return static_cast<std::uintptr_t>(-1);
  // Item data is kept as the untyped client data of the toolkit's item.
  return reinterpret_cast<std::uintptr_t>(box->GetClientData(static_cast<unsigned>(index)));
}

int CItemBox::SetItemData(int index, std::uintptr_t data) {
  wxItemContainer* box = box_of(*this);
  if (!in_range(box, index)) return -1;
  box->SetClientData(static_cast<unsigned>(index), reinterpret_cast<void*>(data));
  return 0;
}

int CItemBox::GetCurSel() const {
  const wxItemContainer* box = box_of(*this);
  if (!box) return -1;
  const int sel = box->GetSelection();
  return sel == wxNOT_FOUND ? -1 : sel;
}

int CItemBox::SetCurSel(int index) {
  wxItemContainer* box = box_of(*this);
  if (!box) return -1;
  if (!in_range(box, index)) {
    box->SetSelection(wxNOT_FOUND);
    // The toolkit's combo box keeps the old choice's text in its field.
    if (auto* combo = dynamic_cast<wxComboBox*>(box)) combo->ChangeValue(wxString());
    return -1;
  }
  box->SetSelection(index);
  return index;
}

int CItemBox::AddString(const std::u16string& text) {
  wxItemContainer* box = box_of(*this);
  if (!box) return -1;
  wxString s;
  for (char16_t c : text) s += wxUniChar(static_cast<unsigned>(c));
  // The typed null picks the overload for untyped client data, the kind that GetItemData and
  // SetItemData use.
  return box->Append(s, static_cast<void*>(nullptr));
}

int CItemBox::InsertString(int index, const std::u16string& text) {
  wxItemContainer* box = box_of(*this);
  // An index equal to the count is accepted and means the end: with 3 items, 3 passes and 4 fails.
  if (!box || index < -1 || (index >= 0 && static_cast<unsigned>(index) > box->GetCount())) return -1;
  wxString s;
  for (char16_t c : text) s += wxUniChar(static_cast<unsigned>(c));
  // A sorted toolkit box cannot insert at a place: it sorts the new entry.
  if (index == -1 || box->IsSorted()) return box->Append(s, static_cast<void*>(nullptr));
  return box->Insert(s, static_cast<unsigned>(index), static_cast<void*>(nullptr));
}

bool CItemBox::SubclassDlgItem(int id, const CWnd& parent) {
  const HWND h = parent.GetDlgItem(id);
  // The control is tested before it is bound, so a failed call leaves the object's handle as it
  // was.
  if (!dynamic_cast<wxItemContainer*>(window_of(h))) return false;
  UseHandle(h);
  return true;
}

}  // namespace kwin
