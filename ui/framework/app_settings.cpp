/*
 * Turns configuration and resource texts into ready settings: font faces, caption, version lines,
 * data paths and profile values. The functions keep no state; the caller passes in the
 * configuration documents. Empty caption and version entries fall back to other texts, and the
 * profile calls put their section through one shared check before they touch the user
 * configuration.
 */
#include "ui/framework/app_settings.h"

#include <cstdint>

#include "kernel/foundation/fonts.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/process_utils.h"
#include "kernel/foundation/text_utils.h"
#include "kernel/xml/profile_file.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/font_roles.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

namespace {

// Null is refused before the loop reads it. A name such as Recent\Files is refused, while an empty
// name passes.
bool section_refused(const char16_t* section) {
  if (!section) return true;
  for (const char16_t* p = section; *p; ++p)
    if (*p == u'\\') return true;
  return false;
}

}  // namespace

bool ChooseFontFace(const CKeloString& faces, const CKeloString& charSet, font_face_setter setter,
                    const font_installed_check& installed) {
  int start = 0;
  const int n = faces.GetLength();
  // The bound is inclusive so that the last face, which no ';' ends, is handled too. For "A;B" n
  // is 3: the first pass takes "A" and sets start to 2, the second finds no ';', takes "B" and
  // sets start to 4, which ends the loop.
  while (start <= n) {
    int end = faces.Find(u';', start);
    if (end < 0) end = n;
    CKeloString face = faces.Mid(start, end - start);
    start = end + 1;
    face.Trim();
    if (face.IsEmpty() || !installed(face.GetString())) continue;
    int set = 1;
    if (!charSet.IsEmpty()) {
      std::uint8_t parsed = 0;
      // A bad character set ends the search at once, since the same text would fail for the later
      // faces too.
      if (!parse_number(charSet.GetString(), parsed)) return false;
      set = parsed;
    }
    return setter(face.GetString(), set);
  }
  return false;
}

bool InterfaceFaceInstalled(const char16_t* face) { return face && kwin::face_installed(face); }

void ChooseInterfaceFonts(const resource_mgr& texts, const font_installed_check& installed) {
  const struct {
    unsigned faces, charSet;
    font_face_setter setter;
  } fonts[] = {
      {6, 7, &KeloSetUIFontFaceName},
      {4, 5, &KeloSetMenuFontFaceName},
      {8, 9, &KeloSetSansSerifFontFaceName},
      {10, 11, &KeloSetSerifFontFaceName},
  };
  // The four choices are independent: a font whose list has no installed face is left as it is,
  // and the others are still set.
  for (const auto& f : fonts) ChooseFontFace(texts.getString(f.faces), texts.getString(f.charSet), f.setter, installed);
}

CKeloString AppCaption(const xml::CConfiguration& defaults) {
  CKeloString caption = defaults.getString(u"settings", u"caption", u"");
  caption.Trim();
  return caption.IsEmpty() ? CKeloString(product_name) : caption;
}

CKeloString AppVersionString(const xml::CConfiguration& defaults, const char16_t* builtin, const char16_t* fallback) {
  std::uint32_t high = 0, low = 0;
  if (!ParseVersion(builtin, high, low)) high = low = 0;
  CKeloString number;
  number.Format(u"%u.%u.%u", high >> 16, high & 0xFFFF, low >> 16);
  const CKeloString text = defaults.getString(u"settings", u"version", u"");
  // The lambda hands out a pointer into number, so number must outlive this call. If the built-in
  // version did not parse, VERSION counts as unknown like any other name.
  CKeloString version = SubstituteVariables(text.GetString(), [&](const CKeloString& name) -> const char16_t* {
    if (name == u"VERSION" && high != 0) return number.GetString();
    return nullptr;
  });
  if (version.IsEmpty()) version = fallback ? CKeloString(fallback) : DefaultVersionString();
  return version;
}

CKeloString DefaultVersionString() {
  const CKeloString text = keloview_resources().formatString(keloview_text::productVersion, u"3.4.11");
  return text.IsEmpty() ? CKeloString(u"Tarvel Version 3.4.11") : text;
}

CKeloString BuildString() {
  const CKeloString text =
      keloview_resources().formatString(keloview_text::productBuild, GetGitCommitDate(), GetGitCommitID());
  if (!text.IsEmpty()) return text;
  return CKeloString(u"Build ") + GetGitCommitDate() + u" (" + GetGitCommitID() + u")";
}

pathname LookupDataPath(const pathname& profileFile, const xml::CConfiguration& defaults,
                        const xml::CConfiguration& user, const char16_t* section, const char16_t* key) {
  if (!profileFile.empty()) {
    CKeloString value = GetLocalProfileString(profileFile, section, key, u"");
    // An over-long value is cut, not refused, so it still wins over the configurations.
    if (value.GetLength() > 4095) value = value.Left(4095);
    if (!value.IsEmpty()) return pathname(value).backsl_to_slash();
  }
  // The documents keep paths in their stored form; on disk '/' separates.
  const pathname byDefault = defaults.getPathName(section, key, pathname());
  // The default configuration's value goes in as the fallback of the user lookup, which gives the
  // user's entry precedence.
  return user.getPathName(section, key, byDefault).backsl_to_slash();
}

pathname DatasetFolderOf(const pathname& datasetPath) {
  if (datasetPath.empty()) return pathname();
  pathname folder = datasetPath.dirname();
  folder.backsl_to_slash();
  if (!folder.has_trail_sepchar()) folder.append(u'/');
  return folder;
}

int ProfileGetInt(const xml::CConfiguration& user, const char16_t* section, const char16_t* entry, int def) {
  if (section_refused(section)) return def;
  return user.getInt(section, entry, def);
}

bool ProfileWriteInt(xml::CConfiguration& user, const char16_t* section, const char16_t* entry, int value) {
  if (section_refused(section)) return false;
  return user.putInt(section, entry, value);
}

CKeloString ProfileGetString(const xml::CConfiguration& user, const char16_t* section, const char16_t* entry,
                             const char16_t* def) {
  if (section_refused(section)) return CKeloString(def ? def : u"");
  return user.getString(section, entry, def ? def : u"");
}

bool ProfileWriteString(xml::CConfiguration& user, const char16_t* section, const char16_t* entry,
                        const char16_t* value) {
  if (section_refused(section)) return false;
  return user.putString(section, entry, value);
}

}  // namespace Kelo
