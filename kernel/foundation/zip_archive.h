#pragma once
// Zip archives on minizip: CZip writes them, CUnzip reads them, either as
// files or entirely inside a byte buffer.
#include <cstdint>
#include <string>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

struct ZipFileAttribute {
  uint32_t attributes = 0;  // read-only 0x01, hidden 0x02, system 0x04, directory 0x10, archive 0x20
  file_time time;           // modification time, UTC
};

struct UnzipEntry {
  uint32_t attributes = 0;  // the stored bits masked with 0x37, plus 0x10 for a directory mode
  dt time;                  // the stored (local) date and time; day of week and milliseconds 0
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  char name[1024] = {};  // always terminated, cut at 1,023 bytes
  bool utf8_name = false;  // the archive marks the name as UTF-8; else it is in the writer's code page
};

class KELOBASE_API CZip {
 public:
  // The code page tells double-byte lead bytes apart when names are made from paths;
  // with 65001 the names are UTF-8 and the entries say so (general purpose bit 11).
  explicit CZip(int code_page = 0) : m_code_page(code_page) {}
  CZip(const CZip&) = delete;
  CZip& operator=(const CZip&) = delete;
  ~CZip() { close(); }

  bool create(const pathname& path);
  bool create(const char16_t* name);
  // Writes the archive into the buffer from its start; complete after close.
  bool create(xbuffer& buffer);

  bool add(const char* entry_name, const pathname& file);
  bool add(const char* entry_name, const char16_t* file);
  bool add(const char* entry_name, const void* data, uint64_t length, const ZipFileAttribute* attribute,
           const char* password);
  bool add(const char* entry_name, const xbuffer& data, const ZipFileAttribute* attribute, const char* password);
  bool add_folder(const char* entry_name, const ZipFileAttribute* attribute);
  bool close();
  explicit operator bool() const { return m_zip != nullptr; }

 private:
  bool open_entry(const char* entry_name, bool folder, uint32_t attributes, const file_time* time, int method,
                  int level, bool zip64, bool raw_encrypted);
  void* m_zip = nullptr;
  void* m_memory = nullptr;  // the writer's state for a buffer archive
  int m_code_page;
};

class KELOBASE_API CUnzip {
 public:
  CUnzip() = default;
  CUnzip(const CUnzip&) = delete;
  CUnzip& operator=(const CUnzip&) = delete;
  ~CUnzip() { close(); }

  bool open(const pathname& path);
  bool open(const char16_t* name);
  // The bytes must stay valid while the archive is open.
  bool open(const void* data, uint64_t length);
  bool open(const xbuffer& buffer);
  bool close();
  explicit operator bool() const { return m_unzip != nullptr; }

  bool get_first_item(UnzipEntry& entry) const;
  bool get_next_item(UnzipEntry& entry) const;
  bool find_item(const char* name, UnzipEntry& entry, bool ignore_case) const;

  // Extract the current entry. Writing to a file refuses entry names that
  // could leave a target folder ("..", a leading separator or a drive).
  // Entries that would pass the archive limits are refused before anything
  // is allocated or written (last_archive_error() says why); a failed
  // extraction into a buffer leaves it empty.
  bool extract(const UnzipEntry& entry, const pathname& target, const char* password) const;
  bool extract(const UnzipEntry& entry, xbuffer& target, const char* password) const;

  // The limits this archive is read under: the process-wide ones at open.
  void set_limits(const archive_limits& limits) { m_limits = limits; }
  const archive_limits& limits() const { return m_limits; }
  // Bytes extracted from this archive so far.
  uint64_t extracted_bytes() const { return m_extracted; }

 private:
  bool fill(UnzipEntry& entry) const;
  bool opened(const char* name, uint64_t size);
  bool entry_allowed(const UnzipEntry& claimed, const UnzipEntry& current) const;
  bool refuse(const UnzipEntry& entry, const std::string& why) const;
  void* m_unzip = nullptr;
  void* m_memory = nullptr;
  xbuffer m_held;  // keeps a buffer archive's bytes alive
  std::string m_name;  // the archive's file, for messages
  uint64_t m_size = 0;
  archive_limits m_limits;
  mutable uint64_t m_extracted = 0;
};

// Whether an entry name stays inside the folder it is extracted to.
KELOBASE_API bool is_safe_entry_name(const char* name);

}  // namespace Kelo
