#pragma once
// Message numbers, notification codes and records shared by several
// controls of the layer (list view, tree view, date-time picker, combo box),
// kept in one place so that a file using several of them compiles.
#include <cstdint>

#include "platform/ui/win_types.h"

namespace kwin {

// A control's own notification reflected back to it before its parent hears it.
constexpr UINT OCM_NOTIFY = 0x204E, OCM_DRAWITEM = 0x202B;
constexpr UINT WM_SETREDRAW = 0x000B, WM_CONTEXTMENU = 0x007B;
// Owner-drawn items.
constexpr UINT WM_MEASUREITEM = 0x002C, WM_DRAWITEM = 0x002B;
constexpr UINT ODT_COMBOBOX = 3, ODS_COMBOBOXEDIT = 0x1000;
struct MEASUREITEMSTRUCT {
  UINT CtlType = 0;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  std::uintptr_t itemData = 0;
};
// Common notifications of the list view, tree view and date-time picker.
constexpr UINT NM_CLICK = static_cast<UINT>(-2), NM_DBLCLK = static_cast<UINT>(-3), NM_RCLICK = static_cast<UINT>(-5);
// Custom drawing: the notification, its stages and answers.
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(-12);
constexpr DWORD CDDS_PREPAINT = 0x1, CDDS_POSTPAINT = 0x2, CDDS_ITEM = 0x10000, CDDS_SUBITEM = 0x20000,
                CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT, CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0, CDRF_NEWFONT = 0x2, CDRF_SKIPDEFAULT = 0x4, CDRF_NOTIFYPOSTPAINT = 0x10,
                  CDRF_NOTIFYITEMDRAW = 0x20, CDRF_NOTIFYSUBITEMDRAW = 0x20;
// Scroll requests.
constexpr UINT SB_LINEUP = 0, SB_LINEDOWN = 1, SB_PAGEUP = 2, SB_PAGEDOWN = 3, SB_THUMBPOSITION = 4,
               SB_THUMBTRACK = 5, SB_TOP = 6, SB_BOTTOM = 7;
// Combo box styles and notifications.
constexpr DWORD CBS_OWNERDRAWFIXED = 0x10, CBS_OWNERDRAWVARIABLE = 0x20, CBS_AUTOHSCROLL = 0x40,
                CBS_HASSTRINGS = 0x200;
constexpr UINT CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5, CBN_EDITUPDATE = 6,
               CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10;

}  // namespace kwin
