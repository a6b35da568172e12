#pragma once
// The list view: our own window (not the toolkit's list), so that its
// columns, widths and header drawing are ours. So far the report columns and
// plain item texts; CListCtrl is the object code holds over such a window.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;

namespace kwin {

struct list_column {
  std::u16string title;
  int format = LVCFMT_LEFT;
  int width = 0;
  int sub_item = 0;
};

// Extended list view styles.
constexpr DWORD LVS_EX_CHECKBOXES = 0x4;

// Creates the list view window as a child of parent.
KWIN_API wxWindow* CreateListView(wxWindow* parent, int id, const RECT& rect, DWORD style);

class KWIN_API CListCtrl : public CWnd {
 public:
  // The index of the new column; -1 when there is no list view window.
  int InsertColumn(int col, const std::u16string& title, int format, int width, int subItem);
  int GetColumnCount() const;
  bool GetColumn(int col, list_column& out) const;
  int InsertItem(int item, const std::u16string& text);
  int GetItemCount() const;
  std::u16string GetItemText(int item) const;
  // Application values of the items; 0 for an index out of range.
  bool SetItemData(int item, std::uintptr_t data);
  std::uintptr_t GetItemData(int item) const;
  // With LVS_EX_CHECKBOXES each item shows a check box; a click on it
  // toggles it.
  DWORD SetExtendedStyle(DWORD exStyle);  // the previous styles
  DWORD GetExtendedStyle() const;
  bool SetCheck(int item, bool checked);
  bool GetCheck(int item) const;
  // The check box of an item in client coordinates; false without one.
  bool GetCheckBoxRect(int item, RECT& out) const;
  // Binds this object to the dialog's list view of that id.
  bool SubclassDlgItem(int id, const CWnd& parent);
};

}  // namespace kwin
