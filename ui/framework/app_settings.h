#pragma once
// The application settings that need no window: the interface fonts chosen
// from the library's texts, the caption and version texts, the data-path
// lookup through "DataPath.ini", the dataset folder of a dataset path, and
// the framework's profile calls served by the user configuration.
#include <functional>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/xml/configuration.h"
#include "kernel/xml/resource_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

// The product's built-in name and version.
inline constexpr const char16_t* product_name = u"Tarvel";
inline constexpr const char16_t* product_version = u"3.4.11.0";

using font_face_setter = bool (*)(const char16_t* face, int charSet);
using font_installed_check = std::function<bool(const char16_t* face)>;

// The first installed face of a ';'-separated list goes to the setter with
// the character set (empty text: 1; a text that is not a number 0 to 255
// changes nothing). False when nothing was set.
KELOVIEW_API bool ChooseFontFace(const CKeloString& faces, const CKeloString& charSet, font_face_setter setter,
                                 const font_installed_check& installed);
// The four fonts from texts 6 and 7 (UI), 4 and 5 (menu), 8 and 9
// (sans-serif), 10 and 11 (serif).
KELOVIEW_API void ChooseInterfaceFonts(const resource_mgr& texts, const font_installed_check& installed);
// True for a role name or an installed family.
KELOVIEW_API bool InterfaceFaceInstalled(const char16_t* face);

// "settings"/"caption", trimmed; the product name when empty.
KELOVIEW_API CKeloString AppCaption(const xml::CConfiguration& defaults);
// "settings"/"version" with ${VERSION} replaced by the built-in version's
// first three numbers (other references removed); when empty, `fallback`,
// or without one the language's version line ("Tarvel Version 3.4.11").
KELOVIEW_API CKeloString AppVersionString(const xml::CConfiguration& defaults,
                                          const char16_t* builtin = product_version,
                                          const char16_t* fallback = nullptr);
// The language's version line for the built-in version, and the build line
// of the kernel's commit date and id; the English forms while the texts are
// not loaded.
KELOVIEW_API CKeloString DefaultVersionString();
KELOVIEW_API CKeloString BuildString();

// A non-empty value of the profile file wins; otherwise the user
// configuration's value over the default configuration's.
KELOVIEW_API pathname LookupDataPath(const pathname& profileFile, const xml::CConfiguration& defaults,
                                     const xml::CConfiguration& user, const char16_t* section, const char16_t* key);
// The folder of a dataset path with one trailing separator; empty for an
// empty path.
KELOVIEW_API pathname DatasetFolderOf(const pathname& datasetPath);

// The framework's profile calls on the user configuration. A null section,
// or one that holds '\' (the framework's own registry sections), is neither
// read nor written.
KELOVIEW_API int ProfileGetInt(const xml::CConfiguration& user, const char16_t* section, const char16_t* entry,
                               int def);
KELOVIEW_API bool ProfileWriteInt(xml::CConfiguration& user, const char16_t* section, const char16_t* entry,
                                  int value);
KELOVIEW_API CKeloString ProfileGetString(const xml::CConfiguration& user, const char16_t* section,
                                          const char16_t* entry, const char16_t* def);
KELOVIEW_API bool ProfileWriteString(xml::CConfiguration& user, const char16_t* section, const char16_t* entry,
                                     const char16_t* value);

}  // namespace Kelo
