#pragma once
// The tree view: the toolkit's generic tree behind the classic tree
// interface. CTreeCtrl is the object code holds over such a window; item
// handles, item states (state image and overlay indices in their bits),
// hit-test flags and the reflected notifications (drag start, custom draw)
// keep their classic values. The parent hears of a changed selection
// (TVN_SELCHANGED), a double click (NM_DBLCLK), a right click (NM_RCLICK,
// after the object saw the button go up) and is asked for the tip of the
// item the mouse came over (TVN_GETINFOTIP). Mouse, key and character input reaches the
// object's procedure as messages first; DefWindowProc of the object lets
// the toolkit's tree go on with the message (selection, expanding, keyboard
// navigation), so an object that answers without it consumes the input.
//
// The image lists (image_list.h) are shown through toolkit copies made
// when set and again when their count changes; the drag-image functions
// show one picture under the cursor in a small window of its own, without
// taking the mouse capture.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/image_list.h"
#include "platform/ui/control_codes.h"
#include "platform/ui/kwin_export.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"

class wxWindow;

namespace kwin {

class CDC;

struct TREEITEM;
using HTREEITEM = TREEITEM*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));

constexpr UINT TVGN_ROOT = 0x0, TVGN_NEXT = 0x1, TVGN_PREVIOUS = 0x2, TVGN_PARENT = 0x3, TVGN_CHILD = 0x4,
               TVGN_FIRSTVISIBLE = 0x5, TVGN_NEXTVISIBLE = 0x6, TVGN_PREVIOUSVISIBLE = 0x7, TVGN_DROPHILITE = 0x8,
               TVGN_CARET = 0x9, TVGN_LASTVISIBLE = 0xA;
constexpr UINT TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3;
constexpr UINT TVIF_TEXT = 0x1, TVIF_IMAGE = 0x2, TVIF_PARAM = 0x4, TVIF_STATE = 0x8, TVIF_HANDLE = 0x10,
               TVIF_SELECTEDIMAGE = 0x20;
constexpr UINT TVIS_SELECTED = 0x2, TVIS_DROPHILITED = 0x8, TVIS_BOLD = 0x10, TVIS_EXPANDED = 0x20,
               TVIS_OVERLAYMASK = 0xF00, TVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT TVHT_NOWHERE = 0x1, TVHT_ONITEMICON = 0x2, TVHT_ONITEMLABEL = 0x4, TVHT_ONITEMINDENT = 0x8,
               TVHT_ONITEMBUTTON = 0x10, TVHT_ONITEMRIGHT = 0x20, TVHT_ONITEMSTATEICON = 0x40,
               TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON, TVHT_ABOVE = 0x100,
               TVHT_BELOW = 0x200, TVHT_TORIGHT = 0x400, TVHT_TOLEFT = 0x800;
constexpr DWORD TVS_HASBUTTONS = 0x1, TVS_HASLINES = 0x2, TVS_LINESATROOT = 0x4, TVS_EDITLABELS = 0x8,
                TVS_DISABLEDRAGDROP = 0x10, TVS_SHOWSELALWAYS = 0x20, TVS_NOTOOLTIPS = 0x80, TVS_CHECKBOXES = 0x100,
                TVS_FULLROWSELECT = 0x1000;
constexpr DWORD TVS_EX_DOUBLEBUFFER = 0x4;
constexpr int TVSIL_NORMAL = 0, TVSIL_STATE = 2;

constexpr UINT TVN_BEGINDRAG = static_cast<UINT>(-456), TVN_SELCHANGED = static_cast<UINT>(-451),
               TVN_GETINFOTIP = static_cast<UINT>(-414);

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  std::u16string text;
  int iImage = 0;
  int iSelectedImage = 0;
  LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEM item;
};

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};

// The tip of the item under the mouse: the parent writes `text` (left
// empty, the item shows none).
struct NMTVGETINFOTIP {
  NMHDR hdr;
  std::u16string text;
  HTREEITEM hItem = nullptr;
  LPARAM lParam = 0;
};

struct NMTVCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  CDC* hdc = nullptr;  // the paint's context; valid during the notification
  RECT rc;
  std::uintptr_t dwItemSpec = 0;  // the item's handle
  UINT uItemState = 0;
  LPARAM lItemlParam = 0;
};


// The drag image: one picture of a list, its hot spot at the cursor. Shown
// and moved in screen coordinates (the window given to DragEnter and
// DragLeave is only checked to exist, as the picture floats above all).
KWIN_API bool ImageList_BeginDrag(CImageList* list, int image, int dxHotspot, int dyHotspot);
KWIN_API bool ImageList_DragEnter(HWND lock, int x, int y);
KWIN_API bool ImageList_DragMove(int x, int y);
KWIN_API bool ImageList_DragLeave(HWND lock);
KWIN_API void ImageList_EndDrag();
// For tests: whether a drag image is shown, and where its top-left corner is.
KWIN_API bool drag_image_visible();
KWIN_API POINT drag_image_position();

// Sets the cursor a window shows (null: the window's default again).
KWIN_API void SetWindowCursor(HWND hwnd, const void* cursor);

// Creates the tree view window as a child of parent (with a handle of its own).
KWIN_API wxWindow* CreateTreeView(wxWindow* parent, int id, const RECT& rect, DWORD style);

class KWIN_API CTreeCtrl : public CWnd {
 public:
  CTreeCtrl() = default;
  ~CTreeCtrl() override;

  // Makes the window and binds it; WM_CREATE is not sent.
  bool Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  bool SubclassDlgItem(int id, const CWnd& parent) { return SubclassWindow(parent.GetDlgItem(id)); }
  bool DestroyWindow();

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // Style bits (the TVS_ ones drive the toolkit's tree where it has them).
  bool ModifyStyle(DWORD remove, DWORD add);
  bool ModifyStyleEx(DWORD remove, DWORD add);
  DWORD SetExtendedStyle(DWORD mask, DWORD style);
  DWORD GetExtendedStyle() const;
  // The font by its description; redraws when asked.
  void SetFont(const LOGFONTW& font, bool redraw = true);

  HTREEITEM InsertItem(const TVINSERTSTRUCT& insert);
  HTREEITEM InsertItem(const std::u16string& text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  bool DeleteItem(HTREEITEM item);
  bool DeleteAllItems();
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  bool ItemHasChildren(HTREEITEM item) const;
  std::size_t GetCount() const;

  bool GetItem(TVITEM& item) const;
  bool SetItem(const TVITEM& item);
  LPARAM GetItemData(HTREEITEM item) const;
  bool SetItemData(HTREEITEM item, LPARAM data);
  std::u16string GetItemText(HTREEITEM item) const;
  bool SetItemText(HTREEITEM item, const std::u16string& text);
  bool GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  bool SetItemImage(HTREEITEM item, int image, int selectedImage);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  bool SetItemState(HTREEITEM item, UINT state, UINT mask);
  // The check box: state image 2 is checked, 1 unchecked.
  bool GetCheck(HTREEITEM item) const;
  bool SetCheck(HTREEITEM item, bool check = true);

  bool Expand(HTREEITEM item, UINT code);
  bool Select(HTREEITEM item, UINT code);
  bool SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  bool SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  bool EnsureVisible(HTREEITEM item);
  // Client coordinates.
  HTREEITEM HitTest(POINT point, UINT* flags = nullptr) const;
  bool GetItemRect(HTREEITEM item, RECT* rect, bool textOnly) const;

  // Not owned; the previous list is returned.
  CImageList* SetImageList(CImageList* list, int which);
  CImageList* GetImageList(int which) const;
  // A new list (owned by the caller) with one picture of the item: its
  // image and its text, as the tree shows it; null without a window.
  CImageList* CreateDragImage(HTREEITEM item);

 protected:
  // The toolkit's own handling of a message.
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);

 private:
  CImageList* m_normal = nullptr;
  CImageList* m_state = nullptr;
  DWORD m_extendedStyle = 0;
};

}  // namespace kwin
