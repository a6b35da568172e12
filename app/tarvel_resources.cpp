#include "app/tarvel_resources.h"

#include <wx/image.h>
#include <wx/menu.h>

#include <algorithm>
#include <cmath>

#include "kernel/xml/resource_mgr.h"
#include "ui/base/menu_ids.h"

namespace tarvel {

namespace {

struct string_row {
  unsigned id;
  const char16_t* text;
};

const string_row strings[] = {
    {IDR_MAINFRAME, u"Tarvel"},
    {AFX_IDS_APP_TITLE, u"Tarvel"},
    {AFX_IDS_IDLEMESSAGE, u"レディ"},
    {59136, u"EXT"},
    {59137, u"CAP"},
    {59138, u"NUM"},
    {59139, u"SCRL"},
    {59140, u"OVR"},
    {59141, u"REC"},
};

wxString wx_text(const char16_t* s) {
  wxString out;
  for (; s && *s; ++s) out += wxUniChar(static_cast<unsigned>(*s));
  return out;
}

// The built-in texts are the program's first language; "Tarvel.res.xml" of
// the UI language stands over those it names.
enum : unsigned { idleMessageText, helpMenuText, aboutItemText, languageTextCount };
const Kelo::resource_id_name_pair language_text_names[] = {
    {idleMessageText, u"idleMessage"},
    {helpMenuText, u"helpMenu"},
    {aboutItemText, u"aboutMenuItem"},
};
const Kelo::resource_initialize_data language_texts = {
    language_text_names, std::size(language_text_names), languageTextCount, nullptr, 0, nullptr, 0};
// Made when the program loads, so it joins the chain that start-up initialises.
Kelo::resource_mgr g_tarvelResources(u"Tarvel.res.xml", language_texts);

CKeloString language_text(unsigned name, const char16_t* builtIn) {
  // A text the file lacks reads as its id name.
  const CKeloString text = g_tarvelResources.getString(name);
  return text.IsEmpty() || text == language_text_names[name].name ? CKeloString(builtIn) : text;
}

}  // namespace

const char16_t* program_string(unsigned id) {
  for (const string_row& row : strings)
    if (row.id == id) return row.text;
  return nullptr;
}

CKeloString idle_message() { return language_text(idleMessageText, program_string(AFX_IDS_IDLEMESSAGE)); }

const version_block& program_version() {
  static const version_block block = {{3, 4, 11, 0}, {3, 4, 11, 0}, u"Tarvel application", u"Tarvel"};
  return block;
}

wxMenuBar* make_fallback_menu() {
  auto* help = new wxMenu;
  help->Append(Kelo::toolkit_id_of_command(ID_APP_ABOUT), wx_text(language_text(aboutItemText, u"バージョン情報(&A)...").GetString()));
  auto* bar = new wxMenuBar;
  bar->Append(help, wx_text(language_text(helpMenuText, u"ヘルプ(&H)").GetString()));
  return bar;
}

// A rounded tile of deep water with a white crest line over a green shore.
wxBitmap program_icon_bitmap(int size) {
  wxImage image(size, size);
  image.InitAlpha();
  const double r = size * 0.18, s = size;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // Distance outside the rounded square, for the corners' coverage.
      const double dx = std::max({r - cx, cx - (s - r), 0.0}), dy = std::max({r - cy, cy - (s - r), 0.0});
      const double outside = std::hypot(dx, dy) - r;
      const double coverage = std::clamp(0.5 - outside, 0.0, 1.0);
      const double wave = s * (0.55 + 0.08 * std::sin(cx / s * 2 * M_PI * 1.5));
      unsigned char red = 20, green = 70, blue = 150;
      if (cy > wave + s * 0.18) {
        red = 60, green = 140, blue = 60;
      } else if (std::abs(cy - wave) < std::max(1.0, s * 0.05)) {
        red = green = blue = 250;
      } else if (cy > wave) {
        red = 40, green = 110, blue = 190;
      }
      image.SetRGB(x, y, red, green, blue);
      image.SetAlpha(x, y, static_cast<unsigned char>(std::lround(coverage * 255)));
    }
  return wxBitmap(image);
}

wxIconBundle program_icons() {
  wxIconBundle bundle;
  for (int size : {16, 32, 48}) {
    wxIcon icon;
    icon.CopyFromBitmap(program_icon_bitmap(size));
    bundle.AddIcon(icon);
  }
  return bundle;
}

}  // namespace tarvel
