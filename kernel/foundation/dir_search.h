#pragma once
// Directory search: find_file walks the entries that match one search path,
// find_dir keeps the full path of the current entry ready, find_dir2 also
// builds the matching path in a second tree; find_dirhier and find_dirhier2
// walk whole trees and call back at a chosen depth.
#include <cstdint>
#include <functional>

#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

// Attribute bits of a find record (the system's numbering).
namespace file_attribute {
inline constexpr uint32_t read_only = 0x1;
inline constexpr uint32_t hidden = 0x2;
inline constexpr uint32_t directory = 0x10;
inline constexpr uint32_t normal = 0x80;
inline constexpr uint32_t reparse_point = 0x400;  // a symbolic link (never followed)
}  // namespace file_attribute

// The record of the current entry. Times are file times (100 ns since 1601).
struct find_data {
  uint32_t attributes = 0;
  uint64_t creation_time = 0;
  uint64_t last_access_time = 0;
  uint64_t last_write_time = 0;
  uint64_t size = 0;
  char16_t name[260] = {};
};

class KELOBASE_API find_file {
 public:
  find_file() = default;
  explicit find_file(const char16_t* search);
  explicit find_file(const pathname& search);
  find_file(const find_file&) = delete;
  find_file& operator=(const find_file&) = delete;
  ~find_file();

  bool find_first(const char16_t* search);
  bool find_first(const pathname& search) { return find_first(search.c_str()); }
  bool find_next();
  void close();

  const char16_t* get_filename() const { return m_data.name; }
  bool is_dots() const { return pathname::is_dots(m_data.name); }
  bool is_directory() const { return (m_data.attributes & file_attribute::directory) != 0; }
  const find_data* operator->() const { return &m_data; }
  explicit operator bool() const { return m_handle != nullptr; }

 private:
  struct state;
  state* m_handle = nullptr;
  find_data m_data;
};

class KELOBASE_API find_dir : public find_file {
 public:
  find_dir() = default;
  find_dir(const pathname& folder, const char16_t* pattern);
  bool find_first(const pathname& folder, const char16_t* pattern);
  // The folder followed by the current entry's name; valid until the next call.
  const pathname& get_pathname() const;

 private:
  mutable pathname m_path;
  int m_name_pos = 0;
};

class KELOBASE_API find_dir2 : public find_dir {
 public:
  find_dir2() = default;
  find_dir2(const pathname& folder, const pathname& folder2, const char16_t* pattern);
  bool find_first(const pathname& folder, const pathname& folder2, const char16_t* pattern);
  const pathname& get_pathname2() const;

 private:
  mutable pathname m_path2;
  int m_name_pos2 = 0;
};

using find_dir_callback = std::function<void(const find_dir&)>;
using find_dir2_callback = std::function<void(const find_dir2&)>;

// Depth 0 reports matching entries at every level, 1 only the folder's own
// entries, n > 1 only the entries n - 1 levels below. A null pattern reports
// every entry, '.' and '..' included. False when the folder cannot be listed.
KELOBASE_API bool find_dirhier(const pathname& folder, const find_dir_callback& callback,
                               unsigned depth, const char16_t* pattern);
KELOBASE_API bool find_dirhier2(const pathname& folder, const pathname& folder2,
                                const find_dir2_callback& callback, unsigned depth,
                                const char16_t* pattern);

}  // namespace Kelo
