// Profile files: the first byte picks the reader. Even: a sectioned key file
// read through the local-profile calls (section and key lists, then every
// value in each typed form). Odd: a whole-file profile parsed from UTF-16.
#include <cstdint>

#include "kernel/foundation/tests/fuzz/fuzz_file.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/xml/profile_file.h"

namespace {

// The first items of a list of null-terminated strings (each value read
// reads the file again: a few of them keep every input fast).
template <typename F>
void each_item(const CKeloString& list, F&& f) {
  const char16_t* p = list.GetString();
  const char16_t* end = p + list.GetLength();
  for (int n = 0; p < end && n < 8; ++n) {
    f(p);
    while (p < end && *p) ++p;
    ++p;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    Kelo::xbuffer text;
    text.append(data + 1, size - 1);
    Kelo::profile p;
    p.load(text);
    int n = 0;
    for (auto s = p.section_begin(); s != p.section_end() && n < 256; ++s, ++n) {
      for (const auto& [key, value] : s->entries) {
        Kelo::profile::get_int(&*s, key, 0);
        Kelo::profile::get_double(&*s, key, 0);
        Kelo::profile::get_color(&*s, key, 0);
        Kelo::profile::get_rect(&*s, key, {});
        Kelo::profile::get_size(&*s, key, {});
        Kelo::profile::get_bool(&*s, key, false);
      }
    }
    return 0;
  }
  const Kelo::pathname file(Kelo::from_utf8(kelo_fuzz::input_file(data + 1, size - 1)));
  each_item(Kelo::GetLocalProfileSectionNames(file), [&](const char16_t* section) {
    Kelo::GetLocalProfileSection(file, section);
    each_item(Kelo::GetLocalProfileKeyNames(file, section), [&](const char16_t* key) {
      Kelo::GetLocalProfileString(file, section, key, nullptr);
      Kelo::GetLocalProfileInt64(file, section, key, 0);
      Kelo::GetLocalProfileDouble(file, section, key, 0);
      Kelo::GetLocalProfileColor(file, section, key, 0u);
      Kelo::GetLocalProfilePathName(file, section, key, nullptr);
      Kelo::GetLocalProfileBool(file, section, key, false);
    });
  });
  return 0;
}
