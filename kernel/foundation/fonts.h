#pragma once
// The four font roles every library draws with (user interface, menus,
// sans-serif, serif): a face name of at most 31 characters and a character
// set each, process-wide and set at start-up. CheckFontInstalled asks
// fontconfig whether a family of that name is present.
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API CheckFontInstalled {
 public:
  explicit CheckFontInstalled(const char16_t* face_name);
  explicit operator bool() const { return m_installed; }
  bool installed() const { return m_installed; }

 private:
  bool m_installed = false;
};

// False, changing nothing, for a null name, a name over 31 characters or a
// character set above 255.
KELOBASE_API bool KeloSetUIFontFaceName(const char16_t* face_name, int char_set);
KELOBASE_API bool KeloSetMenuFontFaceName(const char16_t* face_name, int char_set);
KELOBASE_API bool KeloSetSansSerifFontFaceName(const char16_t* face_name, int char_set);
KELOBASE_API bool KeloSetSerifFontFaceName(const char16_t* face_name, int char_set);
KELOBASE_API const char16_t* KeloGetUIFontFaceName();
KELOBASE_API const char16_t* KeloGetMenuFontFaceName();
KELOBASE_API const char16_t* KeloGetSansSerifFontFaceName();
KELOBASE_API const char16_t* KeloGetSerifFontFaceName();
KELOBASE_API unsigned char KeloGetUIFontCharSet();
KELOBASE_API unsigned char KeloGetMenuFontCharSet();
KELOBASE_API unsigned char KeloGetSansSerifFontCharSet();
KELOBASE_API unsigned char KeloGetSerifFontCharSet();

}  // namespace Kelo
