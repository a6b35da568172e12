/*
 * Wraps a C stream with a tracked byte position and a sticky error flag, and closes or deletes
 * files in sets of three. Reads and writes pass their counts to Transferred, which moves the
 * position and tells end of file from an error. Fail sets the flag, after which transfers, seeks
 * and flushes are refused until Close resets the state. The text of the latest failure is shared
 * by all files under a mutex until it is taken.
 */
#include "calc/run/sets/log_file.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <new>
#include <string>
#include <utility>

#include "calc/run/services/calc_log.h"
#include "kernel/foundation/kelo_string.h"

namespace {

std::string ErrorText(int err) {
  const char* text = err ? strerror(err) : nullptr;
  if (text && *text) return text;
  return "error " + std::to_string(err);
}

// The settings hand over paths with backslashes; the disk takes slashes.
std::string Utf8(const Kelo::pathname& path) { return path.native(); }

// Writes all bytes straight to the descriptor; false (errno set) when not.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // The system may accept only part of the data, so the loop goes on from the first unwritten
    // byte.
    const ssize_t done = ::write(fd, p, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      // A zero return sets no errno, and the caller reports errno.
      if (done == 0) errno = EIO;
      return false;
    }
    p += done;
    size -= size_t(done);
  }
  return true;
}

// Gives the file at temp the name target unless that name is taken (EEXIST).
bool TakeName(const std::string& temp, const std::string& target) {
  // link, unlike rename, refuses a name that is taken.
  if (::link(temp.c_str(), target.c_str()) == 0) return true;
  // Only these two codes lead to the rename below; any other, EEXIST included, is final.
  if (errno != EPERM && errno != EOPNOTSUPP) return false;
  // A file system without hard links.
  struct stat st {};
  // rename would replace an existing target, so the name is looked up first; lstat also finds a
  // symbolic link that points nowhere.
  if (::lstat(target.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return ::rename(temp.c_str(), target.c_str()) == 0;
}

void LogOpenFailure(const Kelo::pathname& path, int err) {
  PrintLog(Kelo::syslog_error, u"Open %S failed: %S\n", Utf8(path).c_str(), ErrorText(err).c_str());
}

}  // namespace

bool CVelLogFile::Open(const Kelo::pathname& path, int& err) {
  Close();
  m_name = path;
  // The "e" closes the descriptor on exec, as O_CLOEXEC does in Create.
  m_fp = fopen(Utf8(path).c_str(), "rbe");
  if (!m_fp) {
    err = errno;
    LogOpenFailure(path, err);
    return false;
  }
  err = 0;
  return true;
}

// The head is written and the name taken before a stream exists, so a failure up to there leaves
// no new file under the target name.
bool CVelLogFile::Create(const Kelo::pathname& path, int& err, const void* head, size_t headSize) {
  Close();
  m_name = path;
  const std::string target = Utf8(path), temp = target + ".new";
  // What a run killed while it made the file left there.
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  bool made = fd >= 0 && WriteAll(fd, head, headSize);
  if (made && !TakeName(temp, target)) made = false;
  // Taken before the unlink below, which can change errno.
  err = made ? 0 : errno;
  // After link this drops the second name of the same file; after rename the name is already gone
  // and the call does nothing.
  if (fd >= 0) ::unlink(temp.c_str());
  // From here the stream owns the descriptor, and fclose closes it.
  if (made) m_fp = fdopen(fd, "wb");
  if (!m_fp) {
    if (made) err = errno;
    if (fd >= 0) ::close(fd);
    // The name was taken by this call, so removing it cannot delete a file that was there before.
    if (made) ::unlink(target.c_str());
    LogOpenFailure(path, err);
    return false;
  }
  // The descriptor already stands behind the head, so the position starts there and not at zero.
  m_pos = int64_t(headSize);
  return true;
}

// The bytes are not copied: they must stay valid until Close. Mode "rb" never writes to them,
// which allows the const_cast.
bool CVelLogFile::OpenMemory(const void* data, size_t size, const Kelo::pathname& name) {
  Close();
  m_name = name;
  static char empty[1];
  m_fp = fmemopen(size ? const_cast<void*>(data) : empty, size, "rb");
  return m_fp != nullptr;
}

bool CVelLogFile::SetBuffer(size_t size) {
  if (!m_fp || size == 0) return false;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer || setvbuf(m_fp, buffer.get(), _IOFBF, size) != 0) return false;
  // Kept as a member because the stream uses this memory until fclose.
  m_buffer = std::move(buffer);
  return true;
}

bool CVelLogFile::SetUnbuffered() { return m_fp && setvbuf(m_fp, nullptr, _IONBF, 0) == 0; }

namespace {
std::mutex g_failureLock;
std::string g_failure;
}  // namespace

std::string VelTakeLogFileFailure() {
  std::lock_guard<std::mutex> guard(g_failureLock);
  return std::exchange(g_failure, std::string());
}

void CVelLogFile::Fail(const char16_t* operation, int err) {
  m_flags |= kError;
  m_pos = -1;
  const std::string text = ErrorText(err);
  PrintLogFileOnly(Kelo::syslog_error, u"Tidewell log file: %s error: %S\n", operation, text.c_str());
  std::lock_guard<std::mutex> guard(g_failureLock);
  g_failure = text;
}

// A short read is no end of file yet: asking for 100 bytes with 40 left moves the position by 40,
// and only the next read, which gets 0, sets kEndOfFile.
void CVelLogFile::Transferred(size_t done, size_t wanted, const char16_t* operation) {
  if (m_pos >= 0) m_pos += int64_t(done);
  if (done != 0 || wanted == 0) return;
  if (ferror(m_fp)) {
    // Saved first, since later calls may change errno.
    const int err = errno;
    clearerr(m_fp);
    Fail(operation, err);
    return;
  }
  m_flags |= kEndOfFile;
  clearerr(m_fp);
}

size_t CVelLogFile::Read(void* buffer, size_t size) {
  if (!m_fp || Failed()) return 0;
  errno = 0;
  const size_t done = fread(buffer, 1, size, m_fp);
  Transferred(done, size, u"read");
  return done;
}

size_t CVelLogFile::Write(const void* data, size_t size) {
  // An empty record may come with no data pointer at all.
  if (!m_fp || Failed() || size == 0) return 0;
  errno = 0;
  const size_t done = fwrite(data, 1, size, m_fp);
  Transferred(done, size, u"write");
  // A partly written record also fails the file; a write of nothing was already handled in
  // Transferred.
  if (done != size && done != 0) Fail(u"write", errno);
  return done;
}

bool CVelLogFile::SetPos(int64_t pos) {
  if (!m_fp || Failed() || pos < 0) return false;
  // Skipping the seek keeps the stream's read buffer.
  if (pos == m_pos) return true;
  if (fseeko(m_fp, off_t(pos), SEEK_SET) != 0) {
    Fail(u"setpos", errno);
    return false;
  }
  m_pos = pos;
  m_flags &= ~uint32_t(kEndOfFile);
  return true;
}

bool CVelLogFile::Flush() {
  if (!m_fp || Failed()) return false;
  if (fflush(m_fp) != 0) {
    Fail(u"flush", errno);
    return false;
  }
  return true;
}

// Measures by seeking to the end and back, so m_pos stays true.
int64_t CVelLogFile::Size() {
  if (!m_fp || Failed()) return -1;
  const off_t here = ftello(m_fp);
  if (here < 0 || fseeko(m_fp, 0, SEEK_END) != 0) return -1;
  const off_t end = ftello(m_fp);
  // The stream no longer stands where m_pos says, so the file is marked failed.
  if (fseeko(m_fp, here, SEEK_SET) != 0) {
    Fail(u"setpos", errno);
    return -1;
  }
  return end;
}

bool CVelLogFile::Close() {
  bool ok = true;
  // fclose comes first in the condition so that a failed file is closed too; it also writes out
  // buffered bytes, so its result can reveal a late write error.
  if (m_fp) ok = fclose(m_fp) == 0 && !Failed();
  m_fp = nullptr;
  // Only after fclose, which may still flush from this buffer.
  m_buffer.reset();
  m_pos = 0;
  m_flags = 0;
  return ok;
}

bool VelDeleteLogFileQuietly(const Kelo::pathname& path, std::string& why) {
  if (::unlink(Utf8(path).c_str()) == 0 || errno == ENOENT) return true;
  why = ErrorText(errno);
  return false;
}

bool VelDeleteLogFile(const Kelo::pathname& path) {
  std::string why;
  if (VelDeleteLogFileQuietly(path, why)) return true;
  PrintLog(Kelo::syslog_warning, u"Delete %S failed: %S\n", Utf8(path).c_str(), why.c_str());
  return false;
}

bool VelRenameLogFile(const Kelo::pathname& from, const Kelo::pathname& to, bool important) {
  if (::rename(Utf8(from).c_str(), Utf8(to).c_str()) == 0) return true;
  // A missing file gives false without a log line.
  if (errno == ENOENT) return false;
  const std::string text = ErrorText(errno);
  PrintLog(important ? Kelo::syslog_error : Kelo::syslog_warning, u"Rename %S to %S failed: %S\n",
           Utf8(from).c_str(), Utf8(to).c_str(), text.c_str());
  return false;
}

bool CVelLogFileSet::Close() {
  bool ok = true;
  for (int i = 0; i < 3; ++i) {
    if (!m_files[i].Close()) ok = false;
    // Paths are cleared below, so a second Close deletes nothing.
    if (m_paths[i].empty()) continue;
    // A failed delete is logged but does not change the result.
    if (m_deleteOnClose) VelDeleteLogFile(m_paths[i]);
    m_paths[i] = Kelo::pathname();
  }
  m_deleteOnClose = false;
  return ok;
}
