// Editing of the edit-box kinds (numbers, strings, paths, folders) and of
// clickable links, in the grid.
#include <wx/textctrl.h>
#include <wx/window.h>

#include "kernel/foundation/message_box.h"
#include "platform/ui/canvas.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/file_dialogs.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_editors.h"
#include "ui/property/property_values.h"

namespace Kelo {

using namespace kwin;

namespace {
constexpr UINT VK_F2 = 0x71;
}

// The default sets up nothing. BeginEdit calls this once the edit window exists but before it
// holds any text, so an override can set the input mode first.
void CKeloPropertyEditValue::OnBeginEdit(CKeloPropertyEditCtrl&) {}

// The grid's item param holds the open editor, and a second call while one is open does nothing.
// With fill false the box starts empty; with click null the whole text is selected.
void CKeloPropertyEditValue::BeginEdit(CKeloPropertyCtrl& grid, bool fill, const POINT* click) {
  if (grid.get_item_param()) return;
  auto* edit = new CKeloPropertyEditCtrl(grid, *this);
  grid.set_item_param(edit);
  if (!edit->Create(grid.get_item_edit_rect(), grid.GetSafeHwnd(), 1)) {
    // The editor was registered before Create, so the grid has to forget it before the delete or
    // it would keep a dangling pointer.
    grid.set_item_param(nullptr);
    delete edit;
    return;
  }
  OnBeginEdit(*edit);
  grid.before_edit(CKeloPropertyExchangeEdit(*this, edit, nullptr));
  // Only the pointers are compared, because after a close edit may no longer point to a live
  // object.
  if (grid.get_item_param() != edit) return;  // a hook closed it
  if (fill) {
    CKeloString buffer;
    // The returned text may lie in buffer, so buffer has to live until SetWindowText is done. A
    // null text fills the box as an empty one.
    const char16_t* text = GetText(grid.get_item_style(), grid.get_item_data(), buffer);
    edit->SetWindowText(text ? text : u"");
  }
  auto* box = dynamic_cast<wxTextCtrl*>(edit->GetWxWindow());
  if (click && box) {
    // The caret lands where the user clicked.
    const POINT at = MapWindowPoint(grid.GetSafeHwnd(), edit->GetSafeHwnd(), *click);
    long pos = 0;
    // When the control can't tell which character was hit, the caret goes to the end of the text.
    if (box->HitTest(wxPoint(at.x, at.y), &pos) == wxTE_HT_UNKNOWN) pos = box->GetLastPosition();
    box->SetSelection(pos, pos);
  } else if (box) {
    box->SelectAll();
    box->ShowPosition(box->GetLastPosition());
  }
}

bool CKeloPropertyEditValue::OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t, POINT point, bool) {
  BeginEdit(grid, true, &point);
  return true;
}

// Tab and F2 open the editor with its text selected. Other keys are answered with false, as not
// handled here.
bool CKeloPropertyEditValue::OnKeyDown(CKeloPropertyCtrl& grid, std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key != VK_TAB && key != VK_F2) return false;
  BeginEdit(grid, true, nullptr);
  return true;
}

// Closes the open editor and, unless cancelled, stores its text. The order is validate,
// before_apply, SetTextRaw, after_edit; a refusal by validate skips the rest, but the editor is
// destroyed either way.
void CKeloPropertyEditValue::OnDeactivate(CKeloPropertyCtrl& grid, bool cancel) {
  CWnd* editor = grid.get_item_param();
  if (!editor) return;
  const std::uint32_t flags = grid.get_item_style();
  const std::int64_t extra = grid.get_item_data();
  // Cleared before any hook runs, so a nested call finds no editor and returns instead of applying
  // the text and destroying the window a second time.
  grid.set_item_param(nullptr);
  if (!cancel) {
    const std::u16string text = editor->GetWindowText();
    CKeloString buffer;
    const char16_t* old = GetText(flags, extra, buffer);
    // The comparison uses the same formatted text that BeginEdit filled in. Opening and closing a
    // box without typing therefore runs no hook and does not write a rounded display text back to
    // the value.
    if (text != std::u16string_view(old ? old : u"")) {
      grid.refresh_item(grid.GetCurrentProperty().get(), this);
      // Here the exchange carries the new text and no editor, since the grid has already let go of
      // it. In BeginEdit it is the reverse: the editor and no text.
      if (grid.validate(CKeloPropertyExchangeEdit(*this, nullptr, text.c_str()))) {
        grid.before_apply(CKeloPropertyExchangeEdit(*this, nullptr, text.c_str()));
        SetTextRaw(0, 0, text.c_str());  // a text that does not parse leaves the datum
        grid.after_edit(CKeloPropertyExchangeEdit(*this, nullptr, text.c_str()));
      }
    }
  }
  DestroyPropertyEditor(grid, editor);
}

void CKeloPropertyEditValue::OnSize(CKeloPropertyCtrl& grid) {
  CWnd* editor = grid.get_item_param();
  wxWindow* w = editor ? editor->GetWxWindow() : nullptr;
  if (!w) return;
  const RECT r = grid.get_item_edit_rect();
  w->SetSize(r.left, r.top, r.width(), r.height());
}

// Number modes of the edit box: flags, total characters and decimals.
void CKeloPropertyInt::OnBeginEdit(CKeloPropertyEditCtrl& edit) {
  edit.SetFlags(0x10010000);
  edit.SetDigitLength(10, 0);
}
void CKeloPropertyUint::OnBeginEdit(CKeloPropertyEditCtrl& edit) {
  edit.SetFlags(0x10000000);
  edit.SetDigitLength(10, 0);
}
void CKeloPropertyFloat::OnBeginEdit(CKeloPropertyEditCtrl& edit) {
  // Float and double use the same flags and differ in length: 10 characters with 3 decimals here,
  // 16 with 5 for double.
  edit.SetFlags(0x10070000);
  edit.SetDigitLength(10, 3);
}
void CKeloPropertyDouble::OnBeginEdit(CKeloPropertyEditCtrl& edit) {
  edit.SetFlags(0x10070000);
  edit.SetDigitLength(16, 5);
}

void CKeloPropertyString::OnButtonClicked(CKeloPropertyCtrl& grid, std::uint32_t, std::int64_t) {
  // Read while the grid is still on this row, since the commit and the button action run before
  // the repaint that needs it.
  const RECT cell = grid.get_item_rect();
  OnDeactivate(grid, false);
  CKeloPropertyValue::OnButtonClicked(grid);
  grid.invalidate(&cell, true);
}

// Typed text is committed first, so the dialog starts from the latest path. Cancelling, or
// choosing the path already stored, returns before any hook is called.
void CKeloPropertyPathname::OnButtonClicked(CKeloPropertyCtrl& grid) {
  const RECT cell = grid.get_item_rect();
  OnDeactivate(grid, false);
  pathname chosen;
  if (!m_handler) {
    CKeloFileDialog dialog(0, nullptr, m_value.c_str(), nullptr, 0x80080C, &grid);
    if (grid.do_modal(dialog) != IDOK) return;
    chosen = pathname(dialog.GetPathName());
  } else if (!m_handler->SelectPathName(*this, chosen)) {
    return;
  }
  if (chosen.string() == m_value.string()) return;
  // px is built from the characters of chosen, so chosen must stay unchanged until after_edit has
  // run.
  const CKeloPropertyExchangeEdit px(*this, nullptr, chosen.c_str());
  if (!grid.validate(px)) return;
  grid.before_apply(px);
  m_value = chosen;
  grid.after_edit(px);
  grid.invalidate(&cell, true);
}

void CKeloPropertyFolder::OnButtonClicked(CKeloPropertyCtrl& grid) {
  const RECT cell = grid.get_item_rect();
  OnDeactivate(grid, false);
  const pathname chosen = KeloBrowseFolder(&grid, **this, nullptr, nullptr, false);
  // An empty path means no folder was chosen, and the stored one is kept.
  if (chosen.empty()) return;
  **this = chosen;  // no validation for a folder chosen this way
  grid.invalidate(&cell, true);
}

// ---- links ------------------------------------------------------------------------

void CKeloPropertyClickableString::DrawItem(CKeloPropertyCtrl& grid, canvas& dc, const RECT& rect, std::uint32_t flags,
                                            std::int64_t extra, bool focused) const {
  if (!IsClickable()) {
    CKeloPropertyValue::DrawItem(grid, dc, rect, flags, extra, focused);
    return;
  }
  // Starts from a copy of the current font, so the link differs from the grid's text only by its
  // underline. The old colour and font are put back after drawing, or whatever is drawn next would
  // look like a link.
  LOGFONTW underlined = dc.GetCurrentFont();
  underlined.lfUnderline = 1;
  const LOGFONTW old = dc.SelectFont(underlined);
  const COLORREF oldColor = dc.SetTextColor(GetSysColor(COLOR_HOTLIGHT));
  CKeloPropertyValue::DrawItem(grid, dc, rect, flags, extra, focused);
  dc.SetTextColor(oldColor);
  dc.SelectFont(old);
}

bool CKeloPropertyClickableString::OnSetCursor(CKeloPropertyCtrl& grid, HWND, std::uint32_t hitTest, std::uint32_t) {
  if (hitTest != HTCLIENT || !IsClickable()) return false;
  if (wxWindow* w = grid.GetWxWindow()) w->SetCursor(wxCursor(wxCURSOR_HAND));
  return true;
}

bool CKeloPropertyClickableString::OnLButtonDown(CKeloPropertyCtrl&, std::uint32_t, POINT, bool) {
  if (!IsClickable()) return false;
  // The grid goes on while the browser runs; a failure is told when it ends.
  const CKeloString target = m_value;
  KeloShellOpenAsync(target.GetString(), [target](std::intptr_t result) {
    const CKeloString error = KeloSEErrorMessage(result);
    if (error.IsEmpty()) return;
    CKeloString text;
    text.Format(u"%s\n%s", target.GetString(), error.GetString());
    KeloMessageBox(text.GetString(), MB_ICONEXCLAMATION);
  });
  return true;
}

}  // namespace Kelo

// ---- date-times -------------------------------------------------------------------------

namespace Kelo {

bool CKeloPropertyDateTime::BeginEdit(CKeloPropertyCtrl& grid) {
  // If an editor is already open, the answer is whether it is a date-time picker; no second one is
  // made.
  if (grid.get_item_param()) return dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param()) != nullptr;
  const unsigned format = grid.get_item_style() & PROP_FORMAT_MASK;
  auto* picker = new CKeloPropertyDateTimeCtrl(grid, *this);
  grid.set_item_param(picker);
  if (!picker->Create(grid.get_item_rect(), grid.GetSafeHwnd(), 1, format)) {
    grid.set_item_param(nullptr);
    delete picker;
    return false;
  }
  grid.before_edit(CKeloPropertyExchangeDateTime(*this, picker, nullptr));
  // The time is set after the hook, so a limit the hook sets through SetMaxHours is in place by
  // then. If the hook closed the picker, it is not touched again.
  if (grid.get_item_param() == picker) picker->set_time(m_value);
  return true;
}

bool CKeloPropertyDateTime::OnLButtonDown(CKeloPropertyCtrl& grid, std::uint32_t, POINT, bool) {
  return BeginEdit(grid);
}

bool CKeloPropertyDateTime::OnKeyDown(CKeloPropertyCtrl& grid, std::uint32_t key, std::uint32_t, std::uint32_t) {
  if (key != VK_TAB) return false;
  BeginEdit(grid);
  return true;
}

void CKeloPropertyDateTime::OnDeactivate(CKeloPropertyCtrl& grid, bool cancel) {
  auto* picker = dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
  if (!picker) return;
  grid.set_item_param(nullptr);
  systime t;
  if (!cancel && picker->get_time(t)) {
    // The picked time goes through the picker's own format before the comparison, so the value
    // compared is the same one that is stored.
    t = format_systime(picker->format(), t);
    if (t != m_value) {
      grid.refresh_item(grid.GetCurrentProperty().get(), this);
      const CKeloPropertyExchangeDateTime px(*this, nullptr, &t);
      if (grid.validate(px)) {
        grid.before_apply(px);
        CKeloString text;
        // The time travels as a decimal integer in text, so that it enters through SetTextRaw like
        // any other raw text.
        text.Format(u"%I64d", t.value());
        SetTextRaw(0, 0, text.GetString());
        grid.after_edit(px);
      }
    }
  }
  DestroyPropertyEditor(grid, picker);
}

void CKeloPropertyDateTime::OnSize(CKeloPropertyCtrl& grid) {
  auto* picker = dynamic_cast<CKeloPropertyDateTimeCtrl*>(grid.get_item_param());
  wxWindow* w = picker ? picker->GetWxWindow() : nullptr;
  if (!w) return;
  const RECT r = grid.get_item_rect();
  // The picker starts 2 pixels above and left of the cell, while its right and bottom edges stay
  // on the cell's. A 100 by 18 cell at (10, 20) gives 102 by 20 at (8, 18).
  w->SetSize(r.left - 2, r.top - 2, r.width() + 2, r.height() + 2);
}

// Works from a before_edit hook, where the exchange carries the picker. The exchanges made in
// OnDeactivate have no editor, so they get false, as does an exchange of another kind.
bool CKeloPropertyDateTime::SetMaxHours(const CKeloPropertyExchange& px, int hours) {
  const auto* e = dynamic_cast<const CKeloPropertyExchangeDateTime*>(&px);
  if (!e || !e->editor()) return false;
  e->editor()->SetMaxHours(hours);
  return true;
}

}  // namespace Kelo
