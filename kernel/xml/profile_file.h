#pragma once
// Sectioned key files ("[section]" lines followed by "key=value" lines).
//
// The local-profile functions read and write one value at a time in a small
// settings file, with fixed text forms per type; a write rewrites the file
// through a temporary file and a rename. Files are read in their own encoding
// (a UTF-8 or UTF-16LE mark, else the content code page) and written back in
// it; new files take the content code page.
//
// Kelo::profile reads a whole descriptive file into memory with its own rules
// for blanks, comments, quotes and repeated keys, then answers by section and
// key. Names and values point into the profile's text buffer, shared between
// copies.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// ---- local-profile functions ----

KELOBASE_API int GetLocalProfileInt(const pathname& file, const char16_t* section, const char16_t* key, int def);
KELOBASE_API bool WriteLocalProfileInt(const pathname& file, const char16_t* section, const char16_t* key, int value);
KELOBASE_API int64_t GetLocalProfileInt64(const pathname& file, const char16_t* section, const char16_t* key,
                                          int64_t def);
KELOBASE_API bool WriteLocalProfileInt64(const pathname& file, const char16_t* section, const char16_t* key,
                                         int64_t value);
KELOBASE_API bool GetLocalProfileBool(const pathname& file, const char16_t* section, const char16_t* key, bool def);
KELOBASE_API bool WriteLocalProfileBool(const pathname& file, const char16_t* section, const char16_t* key,
                                        bool value);
KELOBASE_API double GetLocalProfileDouble(const pathname& file, const char16_t* section, const char16_t* key,
                                          double def);
KELOBASE_API bool WriteLocalProfileDouble(const pathname& file, const char16_t* section, const char16_t* key,
                                          double value);
KELOBASE_API bool WriteLocalProfileDouble(const pathname& file, const char16_t* section, const char16_t* key,
                                          double value, const char16_t* format);
KELOBASE_API float GetLocalProfileFloat(const pathname& file, const char16_t* section, const char16_t* key,
                                        float def);
KELOBASE_API bool WriteLocalProfileFloat(const pathname& file, const char16_t* section, const char16_t* key,
                                         float value);
// Packed colour: red in the low byte, then green, then blue.
KELOBASE_API uint32_t GetLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                                           uint32_t def);
KELOBASE_API bool WriteLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                                         uint32_t value);
KELOBASE_API color_3<unsigned char> GetLocalProfileColor(const pathname& file, const char16_t* section,
                                                         const char16_t* key, const color_3<unsigned char>& def);
KELOBASE_API bool WriteLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                                         const color_3<unsigned char>& value);
KELOBASE_API color_4<unsigned char> GetLocalProfileColor(const pathname& file, const char16_t* section,
                                                         const char16_t* key, const color_4<unsigned char>& def);
KELOBASE_API bool WriteLocalProfileColor(const pathname& file, const char16_t* section, const char16_t* key,
                                         const color_4<unsigned char>& value);
KELOBASE_API CKeloString GetLocalProfilePathName(const pathname& file, const char16_t* section, const char16_t* key,
                                                 const char16_t* def);
KELOBASE_API bool WriteLocalProfilePathName(const pathname& file, const char16_t* section, const char16_t* key,
                                            const pathname& value);
KELOBASE_API CKeloString GetLocalProfileString(const pathname& file, const char16_t* section, const char16_t* key,
                                               const char16_t* def);
// A null value removes the key.
KELOBASE_API bool WriteLocalProfileString(const pathname& file, const char16_t* section, const char16_t* key,
                                          const char16_t* value);
KELOBASE_API bool DeleteLocalProfileSection(const pathname& file, const char16_t* section);
KELOBASE_API bool DeleteLocalProfileEntry(const pathname& file, const char16_t* section, const char16_t* key);
// Lists: the items one after another, each followed by a null character.
KELOBASE_API CKeloString GetLocalProfileSection(const pathname& file, const char16_t* section);
KELOBASE_API CKeloString GetLocalProfileKeyNames(const pathname& file, const char16_t* section);
KELOBASE_API CKeloString GetLocalProfileSectionNames(const pathname& file);

// ---- whole-file profiles ----

struct KELOBASE_API nocase_less {
  bool operator()(const char16_t* a, const char16_t* b) const;
};

class KELOBASE_API profile {
 public:
  struct section_data {
    const char16_t* name = nullptr;
    std::vector<std::pair<const char16_t*, const char16_t*>> entries;
    std::map<const char16_t*, const char16_t*, nocase_less> values;
  };
  using const_iterator = std::list<section_data>::const_iterator;

  profile();
  profile(const profile& other);
  profile(profile&& other) noexcept;
  profile& operator=(const profile& other);
  profile& operator=(profile&& other) noexcept;
  ~profile();

  // Parses UTF-16 text without a byte-order mark; what was loaded before goes.
  void load(const char16_t* text, size_t length);
  void load(std::u16string text);
  void load(const xbuffer& text);  // UTF-16 units, little-endian

  const_iterator section_begin() const { return m_sections.begin(); }
  const_iterator section_end() const { return m_sections.end(); }
  const section_data* find_section(const char16_t* name) const;

  static const char16_t* get_string(const section_data* s, const char16_t* key, const char16_t* def);
  static int get_int(const section_data* s, const char16_t* key, int def);
  static double get_double(const section_data* s, const char16_t* key, double def);
  static uint32_t get_color(const section_data* s, const char16_t* key, uint32_t def);
  static rect2i get_rect(const section_data* s, const char16_t* key, const rect2i& def);
  static size2i get_size(const section_data* s, const char16_t* key, const size2i& def);
  static bool get_bool(const section_data* s, const char16_t* key, bool def, bool* found = nullptr);

  const char16_t* get_string(const char16_t* section, const char16_t* key, const char16_t* def) const {
    return get_string(find_section(section), key, def);
  }
  int get_int(const char16_t* section, const char16_t* key, int def) const {
    return get_int(find_section(section), key, def);
  }
  double get_double(const char16_t* section, const char16_t* key, double def) const {
    return get_double(find_section(section), key, def);
  }
  uint32_t get_color(const char16_t* section, const char16_t* key, uint32_t def) const {
    return get_color(find_section(section), key, def);
  }
  rect2i get_rect(const char16_t* section, const char16_t* key, const rect2i& def) const {
    return get_rect(find_section(section), key, def);
  }
  size2i get_size(const char16_t* section, const char16_t* key, const size2i& def) const {
    return get_size(find_section(section), key, def);
  }
  bool get_bool(const char16_t* section, const char16_t* key, bool def, bool* found = nullptr) const {
    return get_bool(find_section(section), key, def, found);
  }

 private:
  void rebuild_map();

  std::list<section_data> m_sections;
  std::map<const char16_t*, section_data*, nocase_less> m_map;
  std::shared_ptr<std::u16string> m_text;
};

}  // namespace Kelo
