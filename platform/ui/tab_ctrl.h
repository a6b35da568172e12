#pragma once
// The tab control: our own window with a row of tabs, each with a text and
// an application value; a click selects a tab and tells the parent
// (WM_NOTIFY, TCN_SELCHANGE). CTabCtrl is the object code holds over it.
#include <cstdint>
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;

namespace kwin {

constexpr UINT TCIF_TEXT = 0x1, TCIF_PARAM = 0x8;
constexpr UINT TCN_SELCHANGE = static_cast<UINT>(-551);
constexpr UINT TCM_SETCURSEL = 0x130C;

// A tab's tip: the tab control asks its parent (WM_NOTIFY with hwndFrom the
// tab control and idFrom the tab's index) and shows the text the parent
// leaves in the record; an empty text shows no tip.
constexpr UINT TTN_GETDISPINFOW = static_cast<UINT>(-530);
struct NMTTDISPINFOW {
  NMHDR hdr;
  std::u16string text;
};

struct TCITEM {
  UINT mask = 0;
  std::u16string text;
  LPARAM lParam = 0;
};

KWIN_API wxWindow* CreateTabControl(wxWindow* parent, int id, const RECT& rect, DWORD style);

class KWIN_API CTabCtrl : public CWnd {
 public:
  // The new item's index; -1 without a window.
  virtual int InsertItem(int index, const std::u16string& text, LPARAM param = 0);
  virtual int GetItemCount() const;
  // False for an index out of range.
  virtual bool GetItem(int index, TCITEM& item) const;
  virtual bool SetItem(int index, const TCITEM& item);
  virtual bool DeleteItem(int index);
  virtual int GetCurSel() const;
  virtual int SetCurSel(int index);  // the previous selection
  bool SubclassDlgItem(int id, const CWnd& parent);
  // The tab under a client point; -1 for none.
  int HitTest(POINT pt) const;
  // The tip the parent gives the tab; empty for none or an index out of range.
  std::u16string GetItemTip(int index) const;
  // A tab's rectangle in client coordinates; false for an index out of range.
  bool GetItemRect(int index, RECT& out) const;
  // Mouse messages of the tab window reach a bound object; a left button
  // press left to this procedure selects the tab under it and tells the
  // parent.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace kwin
