/*
 * Keeps four global font records and answers whether a font family is present. The set functions
 * all go through set_role, which checks everything before it writes. The get functions hand out
 * the record's own array, so a later set changes the text behind a pointer kept from an earlier
 * call. The family check stands apart: setting a face does not consult it.
 */
#include "kernel/foundation/fonts.h"

#include <fontconfig/fontconfig.h>

#include <string>

#include "kernel/foundation/kelo_string.h"

namespace Kelo {

namespace {

constexpr int k_face_capacity = 32;  // 31 characters and the terminator

struct font_role {
  char16_t face[k_face_capacity];
  unsigned char char_set;
};

constexpr font_role k_initial = {u"MS UI Gothic", 128};
font_role g_ui = k_initial, g_menu = k_initial, g_sans = k_initial, g_serif = k_initial;

// A result equal to limit means no terminator was found within that many units. With 32, a
// 31-character name gives 31 and passes, while a longer one gives 32 and is refused.
int face_length(const char16_t* s, int limit) {
  int n = 0;
  while (n < limit && s[n]) ++n;
  return n;
}

bool set_role(font_role& role, const char16_t* face, int char_set) {
  if (!face || char_set < 0 || char_set > 255) return false;
  int n = face_length(face, k_face_capacity);
  if (n >= k_face_capacity) return false;
  for (int i = 0; i < n; ++i) role.face[i] = face[i];
  role.face[n] = 0;
  role.char_set = static_cast<unsigned char>(char_set);
  return true;
}

}  // namespace

CheckFontInstalled::CheckFontInstalled(const char16_t* face_name) {
  if (!face_name || !*face_name) return;
  int n = face_length(face_name, k_face_capacity);
  if (n >= k_face_capacity) return;  // such names are never looked up
  std::string family = to_utf8(std::u16string_view(face_name, static_cast<size_t>(n)));
  // Each check loads a configuration of its own, which has to be destroyed below.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  if (pattern && objects) {
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Listing returns only fonts that match the pattern, unlike FcFontMatch, which would offer a
    // substitute for a missing family.
    if (FcFontSet* fonts = FcFontList(config, pattern, objects)) {
      m_installed = fonts->nfont > 0;
      FcFontSetDestroy(fonts);
    }
  }
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  FcConfigDestroy(config);
}

bool KeloSetUIFontFaceName(const char16_t* face, int char_set) { return set_role(g_ui, face, char_set); }
bool KeloSetMenuFontFaceName(const char16_t* face, int char_set) { return set_role(g_menu, face, char_set); }
bool KeloSetSansSerifFontFaceName(const char16_t* face, int char_set) { return set_role(g_sans, face, char_set); }
bool KeloSetSerifFontFaceName(const char16_t* face, int char_set) { return set_role(g_serif, face, char_set); }
const char16_t* KeloGetUIFontFaceName() { return g_ui.face; }
const char16_t* KeloGetMenuFontFaceName() { return g_menu.face; }
const char16_t* KeloGetSansSerifFontFaceName() { return g_sans.face; }
const char16_t* KeloGetSerifFontFaceName() { return g_serif.face; }
unsigned char KeloGetUIFontCharSet() { return g_ui.char_set; }
unsigned char KeloGetMenuFontCharSet() { return g_menu.char_set; }
unsigned char KeloGetSansSerifFontCharSet() { return g_sans.char_set; }
unsigned char KeloGetSerifFontCharSet() { return g_serif.char_set; }

}  // namespace Kelo
