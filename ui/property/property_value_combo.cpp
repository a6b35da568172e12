// Editing of the drop-down kinds (booleans, nullable booleans, selectable
// integers, lists) in the grid.
#include <wx/window.h>

#include "kernel/xml/resource_mgr.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/property/property_combo.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_editors.h"
#include "ui/property/property_map.h"
#include "ui/property/property_values.h"

namespace Kelo {

using namespace kwin;

namespace {
constexpr UINT VK_F4 = 0x73;

// Null both when no editor is open and when the open one is not a combo box, so callers test the
// result.
CKeloPropertyComboBox* box_of(const CKeloPropertyCtrl& grid) {
  return dynamic_cast<CKeloPropertyComboBox*>(grid.get_item_param());
}
}  // namespace

// Opens the box once per activation and fills it through do_exchange; a later call returns the box
// already open. Null means that the window could not be made or that the grid holds another kind
// of editor.
CKeloPropertyComboBox* CKeloPropertyComboValue::BeginEdit(CKeloPropertyCtrl& grid) {
  if (grid.get_item_param()) return box_of(grid);
  auto* box = new CKeloPropertyComboBox(grid, *this);
  // Stored before Create, so a call that comes back while the window is being made already finds
  // the box. On failure the slot is cleared before the delete, so the grid keeps no pointer to a
  // deleted box.
  grid.set_item_param(box);
  if (!box->Create(grid.get_item_rect(), grid.GetSafeHwnd(), 1)) {
    grid.set_item_param(nullptr);
    delete box;
    return nullptr;
  }
  do_exchange(grid, false, box, 0);
  // Read from the grid again, as filling the box calls out to the grid; the caller gets what the
  // slot holds now.
  return box_of(grid);
}

bool CKeloPropertyComboValue::OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t, POINT, bool newlyActivated) {
  if (newlyActivated) return true;  // a first click only selects the row
  CKeloPropertyComboBox* box = BeginEdit(grid);
  if (!box) return false;
  SetFocus(box->GetSafeHwnd());
  // The list opens on the current value, highlighted, as F4 opens it.
  box->OpenList(box->GetCurSel());
  return true;
}

bool CKeloPropertyComboValue::OnKeyDown(CKeloPropertyCtrl& grid, std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key != VK_F4) return false;
  // BeginEdit makes the box if needed, and the box itself then handles the key. F4 counts as
  // handled even when no box could be made.
  if (CKeloPropertyComboBox* box = BeginEdit(grid)) box->SendMessage(WM_KEYDOWN, VK_F4, 0);
  return true;
}

// Applies the choice as soon as the list closes, while the box stays open. OnDeactivate offers the
// same row again later, but do_exchange answers false for a value already held. A negative
// selection applies nothing.
void CKeloPropertyComboValue::OnComboCloseup(CKeloPropertyCtrl& grid) {
  CKeloPropertyComboBox* box = box_of(grid);
  if (box && box->GetCurSel() >= 0) do_exchange(grid, true, box, box->GetItemData(box->GetCurSel()));
}

// Cancel skips only the exchange made here; a choice already applied by OnComboCloseup stays.
void CKeloPropertyComboValue::OnDeactivate(CKeloPropertyCtrl& grid, bool cancel) {
  CKeloPropertyComboBox* box = box_of(grid);
  if (!box) return;
  // Emptied before the exchange, which calls out to the grid: a nested deactivation then finds no
  // box and returns at once, instead of destroying it a second time.
  grid.set_item_param(nullptr);
  if (!cancel && box->GetCurSel() >= 0 && do_exchange(grid, true, box, box->GetItemData(box->GetCurSel())))
    grid.invalidate(nullptr, false);
  box->list().Close();
  DestroyPropertyEditor(grid, box);
}

bool CKeloPropertyComboValue::IsDescendants(const CKeloPropertyCtrl& grid, HWND window) const {
  const CKeloPropertyComboBox* box = box_of(grid);
  return box && box->IsDescendants(window);
}

void CKeloPropertyComboValue::OnSize(CKeloPropertyCtrl& grid) {
  CKeloPropertyComboBox* box = box_of(grid);
  wxWindow* w = box ? box->GetWxWindow() : nullptr;
  if (!w) return;
  const RECT r = grid.get_item_rect();
  w->SetSize(r.left, r.top, r.width(), r.height());
}

void CKeloPropertyComboValue::DrawItem(CKeloPropertyCtrl& grid, canvas& dc, const RECT& rect, std::uint32_t flags,
                                       std::int64_t extra, bool focused) const {
  // DoPaint gets a copy, and the text is then drawn in whatever rectangle that copy holds; the
  // caller's rectangle stays as it was.
  RECT r = rect;
  if (focused && !(flags & PROP_DISABLED)) CKeloPropertyComboBox::DoPaint(dc, r, false);
  CKeloPropertyValue::DrawItem(grid, dc, r, flags, extra, focused);
}

// ---- booleans -----------------------------------------------------------------------

bool CKeloPropertyBool::do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box,
                                    std::int64_t data) {
  if (!apply) {
    grid.before_edit(CKeloPropertyExchangeCombo(*this, box, 0));
    CKeloString t, f;
    Labels(grid.get_item_data(), t, f);
    // The selection below relies on this order: row 0 is true with data 1, row 1 is false with
    // data 0.
    box->AddString(std::u16string(t.view()), 1);
    box->AddString(std::u16string(f.view()), 0);
    box->SetCurSel(m_value ? 0 : 1);
    return true;
  }
  const CKeloPropertyExchangeCombo px(*this, box, data);
  // The grid validates even an unchanged value. In before_apply the old value is still held, and
  // in after_edit the new one is.
  if (!grid.validate(px) || (data != 0) == m_value) return false;
  grid.before_apply(px);
  m_value = data != 0;
  grid.after_edit(px);
  return true;
}

bool CKeloPropertyNullableBool::do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box,
                                            std::int64_t data) {
  if (!apply) {
    grid.before_edit(CKeloPropertyExchangeCombo(*this, box, 0));
    CKeloString t, f;
    Labels(grid.get_item_data(), t, f);
    box->AddString(std::u16string(t.view()), 1);
    box->AddString(std::u16string(f.view()), 0);
    // A null value selects no row. As the callers apply nothing for a negative selection, opening
    // and closing the box does not turn null into false.
    if (m_hasValue) box->SetCurSel(m_value ? 0 : 1);
    return true;
  }
  const CKeloPropertyExchangeCombo px(*this, box, data);
  // From null either row is a change, so picking false (data 0) stores false. No row stands for
  // null, so the list cannot bring it back.
  if (!grid.validate(px) || (m_hasValue && (data != 0) == m_value)) return false;
  grid.before_apply(px);
  set_value(data != 0);
  grid.after_edit(px);
  return true;
}

// ---- selectable integers ------------------------------------------------------------

bool CKeloPropertySelectableInt::do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box,
                                             std::int64_t data) {
  // The row's extra word is the address of its label table; zero gives an empty list.
  const auto* table = reinterpret_cast<const KeloPropertyLabelTable*>(grid.get_item_data());
  if (!apply) {
    grid.before_edit(CKeloPropertySIExchangeCombo(*this, box, 0));
    const int limit = GetLimitCount();
    // A negative limit means no limit. A limit of 3 on five labels lists the first three, and 0
    // lists none.
    auto room = [&] { return limit < 0 || box->GetCount() < limit; };
    if (table && table->labels) {
      if (table->kind == 0 && table->resource) {
        const auto* ids = static_cast<const std::int32_t*>(table->labels);
        // Kind 0 has no stored values: the index is the value, as in Label.
        for (int i = 0; ids[i] != -1 && room(); ++i)
          box->AddString(std::u16string(table->resource->getString(static_cast<unsigned>(ids[i])).view()), i);
      } else if (table->kind == 1 && table->resource) {
        for (auto* p = static_cast<const KeloPropertyLabelId*>(table->labels); p->id != -1 && room(); ++p)
          box->AddString(std::u16string(table->resource->getString(static_cast<unsigned>(p->id)).view()), p->value);
      } else if (table->kind == 2) {
        for (auto* p = static_cast<const KeloPropertyLabelText*>(table->labels); p->text && room(); ++p)
          box->AddString(p->text, p->value);
      }
    }
    // A value without a row leaves the selection alone. If two rows carry the same value, the
    // later one ends up selected.
    for (int i = 0; i < box->GetCount(); ++i)
      if (box->GetItemData(i) == m_value) box->SetCurSel(i);
    return true;
  }
  const CKeloPropertySIExchangeCombo px(*this, box, data);
  // Here a refusal also moves the selection back, so that closing the box offers the held value,
  // if it has a row, and not the refused one again.
  if (!grid.validate(px)) {
    // The list shows the current value again.
    for (int i = 0; i < box->GetCount(); ++i)
      if (box->GetItemData(i) == m_value) box->SetCurSel(i);
    return false;
  }
  if (data == m_value) return false;
  grid.before_apply(px);
  // Narrowing loses nothing for a listed row, since its data came from a 32-bit value or index.
  m_value = static_cast<std::int32_t>(data);
  grid.after_edit(px);
  return true;
}

// ---- lists ------------------------------------------------------------------------------

bool CKeloPropertyList::do_exchange(CKeloPropertyCtrl& grid, bool apply, CKeloPropertyComboBox* box,
                                    std::int64_t data) {
  if (!apply) {
    grid.before_edit(CKeloPropertyExchangeCombo(*this, box, 0));
    int selected = -1;
    for (const CKeloPropertyListItem* item : Items(grid.get_item_data())) {
      // The row carries the item's address, which is read back on apply, so the items must outlive
      // the open box.
      const int i = box->AddString(std::u16string(item->shown().view()), reinterpret_cast<std::int64_t>(item));
      if (item->key() == m_value) selected = i;
    }
    if (selected >= 0) box->SetCurSel(selected);
    return true;
  }
  const auto* item = reinterpret_cast<const CKeloPropertyListItem*>(data);
  const CKeloPropertyExchangeCombo px(*this, box, data);
  // Items are compared by key, so another item with the same key is no change. A null item is
  // refused before its key is read.
  if (!grid.validate(px) || !item || item->key() == m_value) return false;
  grid.before_apply(px);
  m_value = item->key();
  grid.after_edit(px);
  return true;
}

}  // namespace Kelo
