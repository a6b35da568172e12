/*
 * Answers questions about colours, sizes and fonts from constants. Only the colours can change:
 * the first access copies the default table into a process-wide one, writes go to that copy, and a
 * reset marks it stale so that the next access fills it again. Font heights come from point sizes
 * by way of MulDiv and ScreenDpi.
 */
#include "platform/ui/system_metrics.h"

#include <cmath>

namespace kwin {

namespace {

// The standard scheme of a desktop of the period, as 0x00BBGGRR.
constexpr COLORREF default_colors[COLOR_COUNT] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xFF9933, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x544E43, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

// All zero until ensure_colors has run, so each access calls that first.
COLORREF g_colors[COLOR_COUNT] = {};
bool g_colors_set = false;

void ensure_colors() {
  if (g_colors_set) return;
  for (int i = 0; i < COLOR_COUNT; ++i) g_colors[i] = default_colors[i];
  g_colors_set = true;
}

void set_face(LOGFONTW& f, const char16_t* face) {
  int i = 0;
  // Stops after 31 units to leave room for the closing zero in the 32-unit field; a null face
  // gives an empty name.
  for (; face && face[i] && i < 31; ++i) f.lfFaceName[i] = face[i];
  f.lfFaceName[i] = 0;
}

}  // namespace

COLORREF GetSysColor(int index) {
  ensure_colors();
  // An index outside the table gives 0, which is also the value of black.
  return index >= 0 && index < COLOR_COUNT ? g_colors[index] : 0;
}

void SetSysColor(int index, COLORREF color) {
  // Without this, the next read would copy the defaults over the colour just set.
  ensure_colors();
  if (index >= 0 && index < COLOR_COUNT) g_colors[index] = color;
}

void ResetSysColors() { g_colors_set = false; }

int ScreenDpi() { return 96; }

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN: return 1280;
    case SM_CYSCREEN: return 1024;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 20;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
  }
}

int MulDiv(int number, int numerator, int denominator) {
  // The product below is formed in double, so it cannot overflow an int. 5 * 1 / 2 gives 3, and -5
  // * 1 / 2 gives -3.
  if (denominator == 0) return -1;
  // Half away from zero, as the system function rounds.
  return static_cast<int>(std::llround(static_cast<double>(number) * numerator / denominator));
}

LOGFONTW MakeLogFont(const char16_t* face, int points, int weight, int charset) {
  LOGFONTW f;
  // 9 points give 9 * 96 / 72 = 12, stored as -12; 10 points give 13.33, stored as -13. A negative
  // height measures the characters, not the whole line cell.
  f.lfHeight = -MulDiv(points, ScreenDpi(), 72);
  f.lfWeight = weight;
  f.lfCharSet = static_cast<std::uint8_t>(charset);
  set_face(f, face);
  return f;
}

NONCLIENTMETRICSW GetNonClientMetrics() {
  // Fields not set below keep their initial values, such as iPaddedBorderWidth 0.
  NONCLIENTMETRICSW m;
  m.iBorderWidth = 1;
  m.iScrollWidth = m.iScrollHeight = 17;
  m.iCaptionWidth = m.iCaptionHeight = 22;
  m.iSmCaptionWidth = m.iSmCaptionHeight = 22;
  m.iMenuWidth = m.iMenuHeight = 19;
  m.lfCaptionFont = MakeLogFont(u"Meiryo UI", 9);
  m.lfSmCaptionFont = MakeLogFont(u"Meiryo UI", 9);
  m.lfMenuFont = MakeLogFont(u"Meiryo UI", 9);
  m.lfStatusFont = MakeLogFont(u"Meiryo UI", 9);
  m.lfMessageFont = MakeLogFont(u"Meiryo UI", 9);
  return m;
}

}  // namespace kwin
