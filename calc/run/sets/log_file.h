#pragma once
// One buffered file of a simulation log set and the set of three that share
// a base path. Every transfer moves the byte position; a failure is logged
// once, marks the file failed (position -1) and stays until the file closes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <cstdio>
#include <memory>

#include "kernel/foundation/pathname.h"

class CVelLogFile {
 public:
  enum Flags : uint32_t { kEndOfFile = 1, kError = 2 };

  CVelLogFile() = default;
  CVelLogFile(const CVelLogFile&) = delete;
  CVelLogFile& operator=(const CVelLogFile&) = delete;
  ~CVelLogFile() { Close(); }

  // Opens for reading; on failure err holds the C runtime error number and
  // "Open %s failed" is logged.
  bool Open(const Kelo::pathname& path, int& err);
  // Creates a new file for writing, refusing one that exists (err 17). Its
  // first bytes, `head`, are written under a temporary name beside it ("<path>.new"),
  // which then takes the path: the path never shows the file without them.
  bool Create(const Kelo::pathname& path, int& err, const void* head = nullptr, size_t headSize = 0);
  // Reads from bytes held by the caller (the byte entry point of the reader).
  bool OpenMemory(const void* data, size_t size, const Kelo::pathname& name);
  // Full buffering with a buffer of that many bytes; before the first transfer.
  bool SetBuffer(size_t size);
  // No buffering: each Write reaches the file in one piece.
  bool SetUnbuffered();

  size_t Read(void* buffer, size_t size);
  size_t Write(const void* data, size_t size);
  bool SetPos(int64_t pos);
  bool Flush();
  bool Close();
  // The file's length in bytes; -1 when it cannot be taken.
  int64_t Size();

  bool IsOpen() const { return m_fp != nullptr; }
  int64_t Pos() const { return m_pos; }
  uint32_t Flags() const { return m_flags; }
  bool Failed() const { return (m_flags & kError) != 0; }
  const Kelo::pathname& Path() const { return m_name; }

 private:
  void Transferred(size_t done, size_t wanted, const char16_t* operation);
  void Fail(const char16_t* operation, int err);

  FILE* m_fp = nullptr;
  // The stream's buffer when one was set: the C library takes the size of a
  // buffer it allocates itself from the file system, whatever was asked.
  std::unique_ptr<char[]> m_buffer;
  int64_t m_pos = 0;
  uint32_t m_flags = 0;
  Kelo::pathname m_name;
};

// The system's words for the last failure of a log file's stream ("File
// too large"), taken once: the run's own message says them, the file's
// line goes to the log file alone. Empty when none failed since.
std::string VelTakeLogFileFailure();

// Three files sharing a base path (index, data, extension) and the mark that
// deletes them when the set closes.
class CVelLogFileSet {
 public:
  enum Part { kIndex = 0, kData = 1, kExt = 2 };

  CVelLogFileSet() = default;
  CVelLogFileSet(const CVelLogFileSet&) = delete;
  CVelLogFileSet& operator=(const CVelLogFileSet&) = delete;
  virtual ~CVelLogFileSet() { Close(); }

  // Closes the three files, deleting them when the set is marked; true when
  // every close succeeded. Clears the mark.
  virtual bool Close();
  void SetDeleteOnClose(bool on) { m_deleteOnClose = on; }
  bool DeleteOnClose() const { return m_deleteOnClose; }

  CVelLogFile& File(Part part) { return m_files[part]; }
  const Kelo::pathname& FilePath(Part part) const { return m_paths[part]; }

 protected:
  Kelo::pathname m_paths[3];
  CVelLogFile m_files[3];
  bool m_deleteOnClose = false;
};

// Deletes one file; a failure other than a missing file logs "Delete %s
// failed" at Warning. True when the file is gone.
bool VelDeleteLogFile(const Kelo::pathname& path);
// The same without a word: false with the system's reason in `why`.
bool VelDeleteLogFileQuietly(const Kelo::pathname& path, std::string& why);
// Renames one file over `to`; a failure other than a missing file logs
// "Rename %s failed" at Warning, or at Error when `important`. True when
// the file was renamed.
bool VelRenameLogFile(const Kelo::pathname& from, const Kelo::pathname& to, bool important);
