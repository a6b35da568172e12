#pragma once
// The up-down (spin) control: our own window of two arrows over a 32-bit
// range; clicks and the Up and Down keys step its position and write it
// into its buddy window's text, after asking the parent (UDN_DELTAPOS). CSpinButtonCtrl is the object code holds.
#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

class wxWindow;

namespace kwin {

// Sent to the parent before the position changes; a non-zero answer keeps it.
constexpr UINT UDN_DELTAPOS = static_cast<UINT>(-722);
struct NMUPDOWN {
  NMHDR hdr;
  int iPos = 0;
  int iDelta = 0;
};
constexpr DWORD UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8, UDS_AUTOBUDDY = 0x10, UDS_HORZ = 0x40;

KWIN_API wxWindow* CreateSpinButton(wxWindow* parent, int id, const RECT& rect, DWORD style);
// With UDS_AUTOBUDDY the spin takes `previous` (the control made before it)
// as its buddy; with UDS_ALIGNRIGHT or UDS_ALIGNLEFT it then sits inside the
// buddy's rectangle at that side, keeping its own width, and the buddy
// gives up that width. Other spins stay where they are.
KWIN_API void AttachSpinToBuddy(wxWindow* spin, wxWindow* previous, DWORD style);

class KWIN_API CSpinButtonCtrl : public CWnd {
 public:
  void SetRange32(int lower, int upper);
  void GetRange32(int& lower, int& upper) const;
  int SetPos32(int pos);  // the previous position
  int GetPos32() const;
  void SetBuddy(HWND buddy);
  HWND GetBuddy() const;
  bool SubclassDlgItem(int id, const CWnd& parent);
};

}  // namespace kwin
