#pragma once
// The list view: our own window (not the toolkit's list), so that its
// columns, widths, rows and drawing are ours. Report columns; items with
// sub-item texts, images, states and item data, or a virtual list whose
// texts and images the parent supplies on request (only for visible rows);
// owner-drawn fixed rows (DrawItem of the bound object) and custom-draw
// stages sent to the parent; selection and focus with the change notices;
// check boxes; vertical scrolling by rows and horizontal by pixels.
// CListCtrl is the object code holds over such a window: messages the
// window gets go to the bound object's WindowProc first, whose default is
// the list's own handling, so a derived list overrides single messages.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/gdi_objects.h"
#include "platform/ui/control_codes.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/std_controls.h"
#include "platform/ui/window.h"

class wxWindow;

namespace kwin {

class canvas;
class CImageList;

// Styles and extended styles.
constexpr DWORD LVS_EDITLABELS = 0x200, LVS_OWNERDRAWFIXED = 0x400, LVS_OWNERDATA = 0x1000, LVS_NOSORTHEADER = 0x8000;
constexpr DWORD LVS_EX_GRIDLINES = 0x1, LVS_EX_CHECKBOXES = 0x4, LVS_EX_FULLROWSELECT = 0x20, LVS_EX_INFOTIP = 0x400,
                LVS_EX_DOUBLEBUFFER = 0x10000;
// Item fields, states and searches.
constexpr UINT LVIF_TEXT = 0x1, LVIF_IMAGE = 0x2, LVIF_PARAM = 0x4;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT LVNI_ALL = 0, LVNI_FOCUSED = 0x1, LVNI_SELECTED = 0x2;
constexpr int LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2;
constexpr UINT LVHT_NOWHERE = 0x1, LVHT_ONITEMICON = 0x2, LVHT_ONITEMLABEL = 0x4, LVHT_ONITEMSTATEICON = 0x8,
               LVHT_ONITEM = 0xE;
constexpr int LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2;
// Notifications.
constexpr UINT NM_SETFOCUS = static_cast<UINT>(-7), NM_KILLFOCUS = static_cast<UINT>(-8),
               LVN_ITEMACTIVATE = static_cast<UINT>(-114),
               LVN_KEYDOWN = static_cast<UINT>(-155), LVN_BEGINLABELEDITW = static_cast<UINT>(-175),
               LVN_ENDLABELEDITW = static_cast<UINT>(-176), LVN_GETDISPINFOW = static_cast<UINT>(-177);
constexpr UINT CDIS_SELECTED = 0x1, CDIS_FOCUS = 0x10;
constexpr UINT ODT_LISTVIEW = 102;
constexpr UINT VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_F2 = 0x71;

struct list_column {
  std::u16string title;
  int format = LVCFMT_LEFT;
  int width = 0;
  int sub_item = 0;
};

// One item's fields; pszText points at a text that lives for the call (a
// host answering a display request may point it at its own string).
struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  const char16_t* pszText = nullptr;
  int iImage = -1;
  LPARAM lParam = 0;
};

struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0, uOldState = 0, uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  canvas* hdc = nullptr;
  RECT rc;
  std::uintptr_t dwItemSpec = 0;
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};

struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = 0;
  COLORREF clrTextBk = 0;
  int iSubItem = 0;
};

struct LVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};

// Creates the list view window as a child of parent.
KWIN_API wxWindow* CreateListView(wxWindow* parent, int id, const RECT& rect, DWORD style);

class KWIN_API CListCtrl : public CWnd {
 public:
  // Makes a list view window and binds it.
  bool Create(DWORD style, const RECT& rect, HWND parent, int id);

  // The index of the new column; -1 when there is no list view window.
  int InsertColumn(int col, const std::u16string& title, int format, int width, int subItem);
  int InsertColumn(int col, const std::u16string& title, int format = LVCFMT_LEFT, int width = -1) {
    return InsertColumn(col, title, format, width, col);
  }
  bool DeleteColumn(int col);
  int GetColumnCount() const;
  bool GetColumn(int col, list_column& out) const;
  bool SetColumn(int col, const list_column& in);
  int GetColumnWidth(int col) const;
  bool SetColumnWidth(int col, int width);

  int InsertItem(int item, const std::u16string& text);
  int InsertItem(const LVITEM& item);
  bool DeleteItem(int item);
  bool DeleteAllItems();
  int GetItemCount() const;
  // The number of rows of a virtual list (LVS_OWNERDATA); the selection is cleared.
  bool SetItemCount(int count);
  bool SetItemText(int item, int subItem, const std::u16string& text);
  std::u16string GetItemText(int item, int subItem) const;
  std::u16string GetItemText(int item) const { return GetItemText(item, 0); }
  bool SetItem(const LVITEM& item);
  bool GetItem(LVITEM& item, std::u16string* text = nullptr) const;
  bool SetItemData(int item, std::uintptr_t data);
  std::uintptr_t GetItemData(int item) const;
  bool SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  bool SetCheck(int item, bool check);
  bool GetCheck(int item) const;
  // The check box of an item in client coordinates; false without one.
  bool GetCheckBoxRect(int item, RECT& out) const;
  // The next item after start (-1: from the first) with all the flags.
  int GetNextItem(int start, UINT flags) const;
  UINT GetSelectedCount() const;

  DWORD GetExtendedStyle() const;
  DWORD SetExtendedStyle(DWORD style);
  CImageList* SetImageList(CImageList* list, int which);
  CImageList* GetImageList(int which) const;

  bool GetItemRect(int item, RECT* rect, int code) const;
  bool GetSubItemRect(int item, int subItem, int code, RECT* rect) const;
  int HitTest(POINT point, UINT* flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO* info) const;
  bool EnsureVisible(int item, bool partialOk);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  bool Scroll(SIZE size);
  int GetScrollPosX() const;
  int GetRowHeight() const;
  int GetHeaderHeight() const;
  // The header window of a report list (a child over the list's top band,
  // hidden without column headers); 0 without a list window.
  HWND GetHeaderCtrl() const;
  bool RedrawItems(int first, int last);
  // The font the rows are drawn in (null: the window's font).
  // Off: inserted and deleted items leave the scroll bars and the picture
  // alone until it is turned on again, which brings both up to date.
  void SetRedraw(bool redraw);
  void SetFont(const CFont* font);
  const CFont* GetFont() const;

  // Owner-drawn rows: the row's record (hDC, rcItem, itemID, itemState, itemData).
  virtual void DrawItem(DRAWITEMSTRUCT* dis) { (void)dis; }
  // The row height of owner-drawn fixed rows; 0 keeps the default.
  virtual int MeasureItem() { return 0; }
  // A notification of the list about to go to its parent; true keeps it
  // here with *result as the answer.
  virtual bool OnReflectedNotify(NMHDR* header, LRESULT* result) {
    (void)header;
    (void)result;
    return false;
  }

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The list's own handling of a message.
  LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // Binds this object to the dialog's list view of that id.
  bool SubclassDlgItem(int id, const CWnd& parent);
};

// The list's own handling, for lists without a bound object.
KWIN_API LRESULT ListViewDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The header's own handling: it paints the column titles; mouse messages
// need nothing more.
KWIN_API LRESULT HeaderDefProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The object over a list's header window (bind it with SubclassWindow on
// CListCtrl::GetHeaderCtrl): a derived header overrides single messages.
class KWIN_API CHeaderCtrl : public CWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT DefaultProc(UINT msg, WPARAM wParam, LPARAM lParam);
};

}  // namespace kwin
