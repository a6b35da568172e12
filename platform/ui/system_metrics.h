#pragma once
// System colours, metrics and the non-client fonts: a fixed table of our own
// (the classic values of a 96-dpi desktop with the standard colour scheme),
// not the toolkit theme's, so that drawings repeat pixel for pixel on every
// machine. Tests may replace colours to try other schemes.
#include <cstdint>

#include "platform/ui/win_types.h"

#include "platform/ui/kwin_export.h"

namespace kwin {

enum sys_color : int {
  COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2, COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4,
  COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6, COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10, COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17, COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20, COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23, COLOR_INFOBK = 24, COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28, COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30, COLOR_COUNT = 31
};

enum sys_metric : int {
  SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYCAPTION = 4, SM_CXBORDER = 5,
  SM_CYBORDER = 6, SM_CXDLGFRAME = 7, SM_CYDLGFRAME = 8, SM_CYVTHUMB = 9, SM_CXHTHUMB = 10, SM_CXICON = 11,
  SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14, SM_CYMENU = 15, SM_CXEDGE = 45, SM_CYEDGE = 46,
  SM_CXSMICON = 49, SM_CYSMICON = 50
};

KWIN_API COLORREF GetSysColor(int index);
// For tests of other colour schemes; index outside the table is ignored.
KWIN_API void SetSysColor(int index, COLORREF color);
KWIN_API void ResetSysColors();
KWIN_API int GetSystemMetrics(int index);
// Pixels per logical inch of the screen (96).
KWIN_API int ScreenDpi();

// A logical font as templates and metrics describe one.
struct LOGFONTW {
  std::int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;
  std::uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0, lfOutPrecision = 0,
               lfClipPrecision = 0, lfQuality = 0, lfPitchAndFamily = 0;
  char16_t lfFaceName[32] = {};
  friend bool operator==(const LOGFONTW&, const LOGFONTW&) = default;
};

struct NONCLIENTMETRICSW {
  std::uint32_t cbSize = 504;
  std::int32_t iBorderWidth = 0, iScrollWidth = 0, iScrollHeight = 0, iCaptionWidth = 0, iCaptionHeight = 0;
  LOGFONTW lfCaptionFont;
  std::int32_t iSmCaptionWidth = 0, iSmCaptionHeight = 0;
  LOGFONTW lfSmCaptionFont;
  std::int32_t iMenuWidth = 0, iMenuHeight = 0;
  LOGFONTW lfMenuFont, lfStatusFont, lfMessageFont;
  std::int32_t iPaddedBorderWidth = 0;
};

KWIN_API NONCLIENTMETRICSW GetNonClientMetrics();

// A logical font for a face at a point size on the screen: height
// -(dpi * points / 72), rounded as MulDiv rounds.
KWIN_API LOGFONTW MakeLogFont(const char16_t* face, int points, int weight = 400, int charset = 1);
KWIN_API int MulDiv(int number, int numerator, int denominator);

}  // namespace kwin
