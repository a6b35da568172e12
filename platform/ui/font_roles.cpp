/*
 * Sorts face names into roles by a fixed table and turns roles into font families. Both
 * face_installed and resolve_face consult the table first, so a name found there never reaches the
 * installed-font query; only other, non-empty names do.
 */
#include "platform/ui/font_roles.h"

#include <algorithm>

#include "kernel/foundation/fonts.h"
#include "kernel/foundation/kelo_string.h"

namespace kwin {

namespace {

struct role_row {
  const char16_t* face;
  font_role role;
};

// Compared without regard to ASCII case, as face names are.
const role_row role_rows[] = {
    {u"MS Shell Dlg", font_role::sans},     {u"MS Shell Dlg 2", font_role::sans},
    {u"MS UI Gothic", font_role::sans},     {u"MS Sans Serif", font_role::sans},
    {u"MS Gothic", font_role::sans},        {u"MS PGothic", font_role::sans},
    {u"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF", font_role::sans},  // the Japanese name of MS Gothic
    {u"\xFF2D\xFF33 \xFF30\x30B4\x30B7\x30C3\x30AF", font_role::sans},
    {u"Meiryo", font_role::sans},           {u"Meiryo UI", font_role::sans},
    {u"Segoe UI", font_role::sans},         {u"Tahoma", font_role::sans},
    {u"Arial", font_role::sans},            {u"System", font_role::sans},
    {u"Times New Roman", font_role::serif}, {u"MS Mincho", font_role::serif},
    {u"MS PMincho", font_role::serif},      {u"\xFF2D\xFF33 \x660E\x671D", font_role::serif},
    {u"Courier New", font_role::mono},      {u"Consolas", font_role::mono},
};

bool same_face(const std::u16string& a, const char16_t* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t x = a[i], y = b[i];
    // Adding 32 takes "A" (65) to "a" (97). Characters outside A to Z, the Japanese ones included,
    // must match exactly.
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
    if (x != y) return false;
  }
  // The loop stops at the end of the shorter name, so both must have ended here; otherwise "MS
  // Shell Dlg" would pass for "MS Shell Dlg 2".
  return i == a.size() && !b[i];
}

}  // namespace

font_role role_of_face(const std::u16string& face) {
  for (const role_row& row : role_rows)
    if (same_face(face, row.face)) return row.role;
  return font_role::none;
}

bool face_installed(const std::u16string& face) {
  if (face.empty()) return false;
  if (role_of_face(face) != font_role::none) return true;
  return Kelo::CheckFontInstalled(face.c_str()).installed();
}

std::string resolve_face(const std::u16string& face) {
  switch (role_of_face(face)) {
    case font_role::sans: return SANS_FAMILY;
    case font_role::serif: return SERIF_FAMILY;
    case font_role::mono: return MONO_FAMILY;
    case font_role::none: break;
  }
  if (!face.empty() && Kelo::CheckFontInstalled(face.c_str()).installed())
    return Kelo::to_utf8(CKeloString(face.c_str()));
  // Empty and uninstalled names end here, so the caller gets a family name in every case.
  return SANS_FAMILY;
}

}  // namespace kwin
