#pragma once
// The program's own resources: its string table (title, idle message,
// status-bar indicator names), the small menu a frame shows when the menu
// configuration gives none, the version block and the program icon. The
// program's other texts are in "Tarvel.res.xml".
#include <wx/bitmap.h>
#include <wx/icon.h>

#include <cstdint>

#include "kernel/foundation/kelo_string.h"

class wxMenuBar;

namespace tarvel {

inline constexpr unsigned IDR_MAINFRAME = 100;
inline constexpr unsigned AFX_IDS_APP_TITLE = 57344;
inline constexpr unsigned AFX_IDS_IDLEMESSAGE = 57345;
inline constexpr unsigned ID_INDICATOR_EXT = 59136;
inline constexpr unsigned ID_INDICATOR_REC = 59141;
inline constexpr unsigned ID_APP_ABOUT = 0xE140;

// The text of a string of the program's table; null when there is none.
const char16_t* program_string(unsigned id);
// The idle message of the status bar in the UI language.
CKeloString idle_message();

struct version_block {
  std::uint16_t file_version[4];
  std::uint16_t product_version[4];
  const char16_t* file_description;
  const char16_t* product_name;
};
const version_block& program_version();

// Menu 100: "Help" with the about command. The caller owns the bar.
wxMenuBar* make_fallback_menu();

// Icon 100, drawn at the given size (the icon bundle takes 16, 32 and 48).
wxBitmap program_icon_bitmap(int size);
wxIconBundle program_icons();

}  // namespace tarvel
