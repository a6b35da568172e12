/*
 * Wraps C streams and zlib files for code written against Windows conventions. Modes are
 * translated, sharing flags become flock locks, and failures are recorded as errno plus a
 * Windows-style last error. stdio_file owns the stream; stdio_file_ex puts a user-readable message
 * on top, built from those two codes, and can ask the user to retry a sharing conflict. gzip_file
 * stands apart: one handle holds either a plain stream or a zlib file, and compressed reads are
 * checked against the archive limits as they go.
 */
#include "kernel/foundation/stdio_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <string>

#include "kernel/foundation/archive_limits.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"

namespace Kelo {

namespace {

// Larger writes are cut into pieces of 4 MiB: 10 MiB goes out as 4, 4 and 2.
constexpr size_t k_max_piece = 4194304;
constexpr uint32_t k_gzip_slice = 1048576;

// The kernel's texts used here, by id and key.
CKeloString text_unknown_error() { return kernel_text(5, u"unknownError"); }
CKeloString text_not_enough_memory() { return kernel_text(3, u"notEnoughMemory"); }

// The runtime library's modes as this platform's stdio takes them: 't' and
// the other Windows-only letters and a ",ccs=" encoding are dropped; streams
// are closed on exec.
std::string native_mode(const char16_t* mode) {
  std::string out;
  // The comma ends the scan, so letters inside an encoding name are not taken for modes: "rt,
  // ccs=UTF-8" becomes "re" and "wb+" becomes "wb+e".
  for (const char16_t* p = mode; p && *p && *p != u','; ++p) {
    char16_t c = *p;
    if (c == u'r' || c == u'w' || c == u'a' || c == u'+' || c == u'b' || c == u'x') out += char(c);
  }
  out += 'e';
  return out;
}

std::string native_mode(const char* mode) {
  std::u16string wide;
  // The cast through unsigned char keeps bytes from 0x80 up from being sign-extended.
  for (const char* p = mode; p && *p; ++p) wide += char16_t(static_cast<unsigned char>(*p));
  return native_mode(wide.c_str());
}

bool mode_writes(const std::string& mode) {
  return mode.find_first_of("wa+") != std::string::npos;
}

// Takes the lock that stands for the sharing flags; false (errno EACCES, last
// error 32) when another opener's sharing forbids this open.
bool lock_for_sharing(int fd, int shflag, bool writing) {
  // No lock is taken, so such an opener neither blocks others nor is blocked. flock is advisory:
  // it holds just between openers that use it too.
  if (shflag == share::deny_none || shflag == 0) return true;
  // Non-blocking, so a conflict comes back as an error at once instead of hanging the caller.
  int op = LOCK_NB;
  switch (shflag) {
    case share::deny_rw:
    case share::deny_rd: op |= LOCK_EX; break;
    case share::deny_wr: op |= LOCK_SH; break;
    default: op |= writing ? LOCK_EX : LOCK_SH; break;  // secure
  }
  // Overrides the shared lock chosen above. Two deny_wr readers can coexist, but a deny_wr writer
  // needs the file to itself and is refused while either reader holds its lock.
  if (writing && shflag == share::deny_wr) op = LOCK_NB | LOCK_EX;
  if (flock(fd, op) == 0) return true;
  if (errno == EWOULDBLOCK) {
    errno = EACCES;
    // stdio_file_ex::open looks for this code to decide whether to offer a retry.
    set_last_error(win_error::sharing_violation);
  } else {
    set_last_error_from_errno(errno);
  }
  return false;
}

// fopen with sharing: the stream is made on a descriptor we lock first.
FILE* open_shared(const std::string& name, const std::string& mode, int shflag) {
  bool writing = mode_writes(mode);
  if (shflag == share::deny_none || shflag == 0) {
    FILE* fp = fopen(name.c_str(), mode.c_str());
    if (!fp) set_last_error_from_errno(errno);
    return fp;
  }
  // Open the descriptor without truncating, lock, then let fdopen apply the mode.
  int flags = O_CLOEXEC;
  if (mode[0] == 'r') flags |= mode.find('+') != std::string::npos ? O_RDWR : O_RDONLY;
  else flags |= (mode.find('+') != std::string::npos ? O_RDWR : O_WRONLY) | O_CREAT;
  if (mode[0] == 'a') flags |= O_APPEND;
  // With O_CREAT this makes the open fail if the file already exists.
  if (mode.find('x') != std::string::npos) flags |= O_EXCL;
  int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) {
    set_last_error_from_errno(errno);
    return nullptr;
  }
  if (!lock_for_sharing(fd, shflag, writing)) {
    // close may overwrite errno, so the lock's error is saved around it.
    int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  // Truncated after the lock is held, so a refused open leaves the other opener's data intact.
  // fdopen itself does not truncate, even for "w".
  if (mode[0] == 'w' && ftruncate(fd, 0) != 0) {
    int err = errno;
    set_last_error_from_errno(err);
    ::close(fd);
    errno = err;
    return nullptr;
  }
  std::string fdmode = mode;
  // O_EXCL has already done the work of 'x', which fdopen has no use for.
  if (auto x = fdmode.find('x'); x != std::string::npos) fdmode.erase(x, 1);
  FILE* fp = fdopen(fd, fdmode.c_str());
  if (!fp) {
    // A failed fdopen does not take over the descriptor, so it has to be closed here.
    int err = errno;
    set_last_error_from_errno(err);
    ::close(fd);
    errno = err;
  }
  return fp;
}

}  // namespace

// ---- stdio_file -------------------------------------------------------------------

stdio_file& stdio_file::operator=(stdio_file&& other) noexcept {
  if (this != &other) {
    // The old stream is closed before it is replaced, and the source is emptied below so that two
    // objects do not close one stream.
    if (m_fp) fclose(m_fp);
    m_fp = other.m_fp;
    other.m_fp = nullptr;
  }
  return *this;
}

stdio_file::~stdio_file() {
  if (m_fp) fclose(m_fp);
  m_fp = nullptr;
}

bool stdio_file::open(const pathname& path, const char16_t* mode, int oflag, int pmode, int shflag) {
  return open(path.c_str(), mode, oflag, pmode, shflag);
}

bool stdio_file::open(const char16_t* name, const char16_t* mode, int oflag, int pmode, int shflag) {
  close();
  std::string m = native_mode(mode);
  // oflag and pmode govern access, creation and permissions; mode just shapes the stream and must
  // agree with the access in oflag.
  int fd = ::open(pathname(name).native().c_str(), oflag | O_CLOEXEC, pmode);
  if (fd < 0) {
    set_last_error_from_errno(errno);
    return false;
  }
  // The access bits of oflag, not the mode text, decide whether this opener counts as a writer.
  if (!lock_for_sharing(fd, shflag, (oflag & O_ACCMODE) != O_RDONLY)) {
    int err = errno;
    ::close(fd);
    errno = err;
    return false;
  }
  if (auto x = m.find('x'); x != std::string::npos) m.erase(x, 1);
  m_fp = fdopen(fd, m.c_str());
  if (!m_fp) {
    // Keep the errno of the failed call for the caller.
    int err = errno;
    ::close(fd);
    errno = err;
    set_last_error_from_errno(err);
    return false;
  }
  return true;
}

bool stdio_file::open(const pathname& path, const char16_t* mode, int shflag) {
  return open(path.c_str(), mode, shflag);
}

bool stdio_file::open(const char16_t* name, const char16_t* mode, int shflag) {
  close();
  m_fp = open_shared(pathname(name).native(), native_mode(mode), shflag);
  return m_fp != nullptr;
}

bool stdio_file::open(const pathname& path, const char16_t* mode) { return open(path.c_str(), mode); }

bool stdio_file::open(const char16_t* name, const char16_t* mode) {
  close();
  m_fp = fopen(pathname(name).native().c_str(), native_mode(mode).c_str());
  if (!m_fp) set_last_error_from_errno(errno);
  return m_fp != nullptr;
}

bool stdio_file::open(const char* name, const char* mode) {
  close();
  if (!name) {
    errno = EINVAL;
    return false;
  }
  // A narrow name goes to fopen unchanged, while the wide overloads pass through pathname first.
  m_fp = fopen(name, native_mode(mode).c_str());
  if (!m_fp) set_last_error_from_errno(errno);
  return m_fp != nullptr;
}

bool stdio_file::close() {
  if (!m_fp) return true;
  FILE* fp = m_fp;
  // Cleared first because fclose releases the stream even when it fails, and a second close must
  // find nothing. A false result can mean that buffered data did not reach the file.
  m_fp = nullptr;
  return fclose(fp) == 0;
}

bool stdio_file::seek(long offset, int origin) { return m_fp && fseek(m_fp, offset, origin) == 0; }

bool stdio_file::seek64(int64_t offset, int origin) { return m_fp && fseeko(m_fp, off_t(offset), origin) == 0; }

long stdio_file::getpos() const {
  if (!m_fp) return -1;
  off_t pos = ftello(m_fp);
  // Matters where long is narrower than off_t; a position that does not fit is reported instead of
  // being cut.
  if (pos > LONG_MAX) {
    errno = EOVERFLOW;
    return -1;
  }
  return long(pos);
}

void stdio_file::rewind() {
  if (m_fp) ::rewind(m_fp);
}

int64_t stdio_file::file_length() const {
  if (!m_fp) return -1;
  // Buffered output is not yet part of the file size, so it is pushed out before fstat looks.
  fflush(m_fp);
  struct stat st;
  if (fstat(fileno(m_fp), &st) != 0) return -1;
  return int64_t(st.st_size);
}

// ---- stdio_file_ex --------------------------------------------------------------------

stdio_file_ex::stdio_file_ex(stdio_file_ex&& other) noexcept
    : stdio_file(std::move(other)), m_filename(other.m_filename), m_message(other.m_message),
      m_raw(other.m_raw), m_os_error(other.m_os_error), m_failed(other.m_failed) {}

stdio_file_ex& stdio_file_ex::operator=(stdio_file_ex&& other) noexcept {
  if (this == &other) return *this;
  // The base closes our stream and takes the other's. The name and error state below are copied,
  // so the source keeps its message.
  stdio_file::operator=(std::move(other));
  m_filename = other.m_filename;
  m_message = other.m_message;
  m_raw = other.m_raw;
  m_os_error = other.m_os_error;
  m_failed = other.m_failed;
  return *this;
}

// Leaves m_fp null, so the base destructor has nothing left to close.
stdio_file_ex::~stdio_file_ex() { stdio_file_ex::close(); }

bool stdio_file_ex::close() {
  if (stdio_file::close()) return true;
  record_stream_error();
  return false;
}

bool stdio_file_ex::seek(long offset, int origin) {
  if (stdio_file::seek(offset, origin)) return true;
  record_stream_error();
  return false;
}

bool stdio_file_ex::seek64(int64_t offset, int origin) {
  if (stdio_file::seek64(offset, origin)) return true;
  record_stream_error();
  return false;
}

bool stdio_file_ex::open(const char16_t* name, const char16_t* mode, bool ask, int shflag) {
  return open(pathname(name), mode, ask, shflag);
}

bool stdio_file_ex::open(const pathname& path, const char16_t* mode, bool ask, int shflag) {
  // Stored before the attempt so that a failure message can name the file.
  m_filename = path;
  bool secure_default = shflag == share::default_secure;
  int sharing = secure_default ? share::secure : shflag;
  unsigned buttons = secure_default ? 2u : 5u;  // abort/retry/ignore, else retry/cancel
  for (;;) {
    if (stdio_file::open(path.c_str(), mode, sharing)) {
      m_failed = false;
      return true;
    }
    int err = errno;
    uint32_t dos = get_last_error();
    set_crt_error(err, dos);
    // Just sharing and lock conflicts are worth a retry. Other failures, or ask being false,
    // return with the message still recorded for the caller.
    if (!ask || (dos != win_error::sharing_violation && dos != win_error::lock_violation) ||
        !has_error_message())
      return false;
    int answer = KeloMessageBox(m_message.GetString(), buttons | 0x30u);
    // The user has now seen this text. After a cancel the caller finds no message, but m_failed
    // remains set.
    clear_error_message();
    if (answer == 5) {  // ignore: open without sharing restrictions
      // Takes the path without a lock on the next round. The buttons change as well, since
      // ignoring has been used up.
      sharing = share::deny_none;
      buttons = 5u;
    } else if (answer != 4) {  // anything but retry
      return false;
    }
  }
}

void stdio_file_ex::record_stream_error() {
  // Read before any other call can change errno.
  int err = errno;
  set_last_error_from_errno(err);
  set_crt_error(err, get_last_error());
}

bool stdio_file_ex::read(void* buffer, size_t item_size, size_t item_count) {
  // An empty request succeeds even without an open stream.
  if (item_size == 0 || item_count == 0) return true;
  if (!m_fp) {
    set_win32_error(win_error::invalid_handle);
    return false;
  }
  if (fread(buffer, item_size, item_count, m_fp) == item_count) return true;
  // A short read has two causes: a stream error gets its own message, while a plain end of file
  // becomes the general read error, because the caller asked for the full count.
  if (ferror(m_fp)) record_stream_error();
  else set_read_error();
  return false;
}

bool stdio_file_ex::write(const void* data, size_t item_size, size_t item_count) {
  if (item_size == 0 || item_count == 0) return true;
  // Guards the product below. With 64-bit sizes, 4-byte items and a count of 2^62 would wrap to 0;
  // here SIZE_MAX / 2^62 is 3, and 4 > 3 rejects it.
  if (item_size > SIZE_MAX / item_count) {
    set_crt_error(EINVAL);
    return false;
  }
  if (!m_fp) {
    set_win32_error(win_error::invalid_handle);
    return false;
  }
  const char* p = static_cast<const char*>(data);
  size_t total = item_size * item_count;
  while (total > 0) {
    size_t piece = total < k_max_piece ? total : k_max_piece;
    if (fwrite(p, 1, piece, m_fp) != piece) {
      record_stream_error();
      return false;
    }
    p += piece;
    total -= piece;
  }
  return true;
}

size_t stdio_file_ex::read_bytes(void* buffer, size_t length) {
  if (!m_fp || length == 0) return 0;
  size_t n = fread(buffer, 1, length, m_fp);
  // Unlike read, reaching the end is no error here; the caller sees it from the smaller count.
  if (n < length && ferror(m_fp)) record_stream_error();
  return n;
}

int stdio_file_ex::get() {
  if (!m_fp) return EOF;
  int c = getc(m_fp);
  // EOF stands for both the end and an error; a message is recorded just for the error.
  if (c == EOF && ferror(m_fp)) record_stream_error();
  return c;
}

bool stdio_file_ex::put(int byte) {
  if (m_fp && putc(byte, m_fp) != EOF) return true;
  record_stream_error();
  return false;
}

bool stdio_file_ex::flush() {
  if (m_fp && fflush(m_fp) == 0) return true;
  record_stream_error();
  return false;
}

int stdio_file_ex::printf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  CKeloStringA text;
  // Formatted in memory first, so the length is known and a partial write can be told from a full
  // one.
  text.FormatV(fmt, args);
  va_end(args);
  int n = -1;
  if (m_fp && fwrite(text.GetString(), 1, size_t(text.GetLength()), m_fp) == size_t(text.GetLength()))
    n = text.GetLength();
  if (n < 0) record_stream_error();
  return n;
}

int stdio_file_ex::wprintf(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  CKeloString text;
  text.FormatV(fmt, args);
  va_end(args);
  // The file receives UTF-8, but the result is the text's own length: "é" writes two bytes and
  // returns 1.
  std::string bytes = to_utf8(text);
  int n = -1;
  if (m_fp && fwrite(bytes.data(), 1, bytes.size(), m_fp) == bytes.size()) n = text.GetLength();
  if (n < 0) record_stream_error();
  return n;
}

void stdio_file_ex::clear_error_message() {
  // m_os_error and m_failed are left alone, so the code can still be asked for.
  m_message.Empty();
  m_raw.Empty();
}

int stdio_file_ex::show_error_message(unsigned box_type) const {
  // Nothing to show counts as answer 1, without opening a box. A message that was shown is
  // emptied, so a second call does not repeat it.
  if (m_message.IsEmpty()) return 1;
  int answer = KeloMessageBox(m_message.GetString(), box_type);
  m_message.Empty();
  m_raw.Empty();
  return answer;
}

void stdio_file_ex::set_error_message(const char16_t* text, uint32_t code) {
  m_os_error = code;
  m_failed = true;
  // The bare reason is kept apart from m_message, which puts the file name on a line above it.
  m_raw = text ? text : u"";
  if (m_filename.empty()) {
    m_message = m_raw;
  } else {
    // Names joined inside the program carry backslashes; the user reads the
    // platform's separators.
    m_message.Format(u"%s\n%s", from_utf8(m_filename.native()).GetString(), m_raw.GetString());
  }
}

void stdio_file_ex::set_win32_error(uint32_t code) {
  if (code == 0) {
    set_error_message(text_unknown_error(), 0);
  } else if (code == win_error::not_enough_memory || code == win_error::outofmemory) {
    set_error_message(text_not_enough_memory(), code);
  } else {
    set_error_message(KeloGetWin32ErrorMessage(code, 0), code);
  }
}

void stdio_file_ex::set_crt_error(int err, uint32_t dos_error) {
  if (dos_error != 0) {
    // The last error is preferred as the more precise of the two; errno is consulted when it is 0.
    set_win32_error(dos_error);
    return;
  }
  set_crt_error(err);
}

void stdio_file_ex::set_crt_error(int err) {
  uint32_t code = crt_errno_to_win32(err);
  if (code == 0) set_error_message(text_unknown_error(), 0);
  else set_win32_error(code);
}

void stdio_file_ex::set_crt_error() { record_stream_error(); }

// These four bypass errno and the last error: the text comes from the kernel's texts and the code
// is fixed. Read and write failures share one code.
void stdio_file_ex::set_out_of_memory() { set_error_message(text_not_enough_memory(), 14); }
void stdio_file_ex::set_invalid_format() { set_error_message(kernel_text(6, u"invalidFormat"), 13); }
void stdio_file_ex::set_read_error() { set_error_message(kernel_text(7, u"readError"), 1117); }
void stdio_file_ex::set_write_error() { set_error_message(kernel_text(8, u"writeError"), 1117); }

// ---- gzip_file ----------------------------------------------------------------------------

bool gzip_file::open(const char16_t* name, const char16_t* mode, bool direct) {
  close();
  // Says whether m_handle is a FILE* or a gzFile. It must change after close(), which still needs
  // the old value to release the old handle.
  m_direct = direct;
  std::string path = pathname(name).native();
  if (direct) {
    FILE* fp = fopen(path.c_str(), native_mode(mode).c_str());
    if (!fp) set_last_error_from_errno(errno);
    m_handle = fp;
    return fp != nullptr;
  }
  std::string m;
  for (const char16_t* p = mode; p && *p; ++p) m += char(*p & 0x7F);
  // Stays -1 until a mode letter is found. "wb6" opens for writing, and the whole text goes on to
  // gzdopen, where 6 is the compression level. A '+' is refused because zlib cannot read and write
  // through one handle.
  int flags = -1;
  for (char c : m) {
    if (c == '+') {
      flags = -1;
      break;
    }
    if (c == 'r') flags = O_RDONLY;
    else if (c == 'w') flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (c == 'a') flags = O_WRONLY | O_CREAT | O_APPEND;
  }
  if (m.find('+') != std::string::npos) flags = -1;
  if (flags < 0) {
    set_last_error(win_error::invalid_parameter);
    errno = EINVAL;
    return false;
  }
  // Kept for the message of expansion_allowed.
  m_name = path;
  int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  if (fd < 0) {
    set_last_error_from_errno(errno);
    return false;
  }
  // Takes over the descriptor on success; on failure it is still ours to close.
  gzFile gz = gzdopen(fd, m.c_str());
  if (!gz) {
    ::close(fd);
    return false;
  }
  m_handle = gz;
  return true;
}

bool gzip_file::open(const char* name, const char* mode, bool direct) {
  close();
  m_direct = direct;
  if (!name || !mode) return false;
  if (direct) {
    FILE* fp = fopen(name, native_mode(mode).c_str());
    if (!fp) set_last_error_from_errno(errno);
    m_handle = fp;
    return fp != nullptr;
  }
  m_name = name;
  // zlib opens the file itself here and receives the mode untranslated.
  gzFile gz = gzopen(name, mode);
  m_handle = gz;
  return gz != nullptr;
}

bool gzip_file::close() {
  if (!m_handle) return true;
  void* h = m_handle;
  m_handle = nullptr;
  if (m_direct) return fclose(static_cast<FILE*>(h)) == 0;
  // For a written file this also flushes the remaining compressed data and the trailer, so a false
  // result can mean an incomplete file.
  return gzclose(static_cast<gzFile>(h)) == Z_OK;
}

int gzip_file::read(void* buffer, uint32_t length) const {
  if (!m_handle) return -1;
  // The count is returned as an int, so a longer request is cut and the caller gets a short count.
  if (length > INT_MAX) length = INT_MAX;
  if (m_direct) return int(fread(buffer, 1, length, static_cast<FILE*>(m_handle)));
  gzFile gz = static_cast<gzFile>(m_handle);
  // Read in slices with the limits checked between them, so that one large
  // request cannot expand a bomb in full.
  auto* p = static_cast<unsigned char*>(buffer);
  uint32_t done = 0;
  while (done < length) {
    // A request of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB, with a limit check after each.
    const uint32_t piece = std::min<uint32_t>(length - done, k_gzip_slice);
    int n = gzread(gz, p + done, piece);
    // Bytes from earlier slices are still delivered; the error code is returned if the first slice
    // fails.
    if (n < 0) return done ? int(done) : n;
    done += uint32_t(n);
    // Gives -1 even though the buffer already holds data, so the caller does not take it for a
    // normal short read.
    if (!expansion_allowed()) return -1;
    if (uint32_t(n) < piece) break;
  }
  return int(done);
}

bool gzip_file::expansion_allowed() const {
  gzFile gz = static_cast<gzFile>(m_handle);
  // The file is not compressed and is passed through as it is, so nothing expands.
  if (gzdirect(gz)) return true;
  const archive_limits limits = get_archive_limits();
  // Bytes delivered so far against bytes consumed from the file: 3,000,000 out of 3,000 is a ratio
  // of 1000. Both are running positions, so the check covers the whole file read so far, not one
  // call.
  const int64_t expanded = gztell64(gz), stored = gzoffset64(gz);
  if (expanded < 0 || stored < 0) return true;
  std::string why;
  if (uint64_t(expanded) > limits.max_total_bytes)
    why = "expand past the limit of " + std::to_string(limits.max_total_bytes) + " bytes";
  else if (!limits.ratio_allows(uint64_t(expanded), uint64_t(stored)))
    why = "expand past the limit of " + std::to_string(limits.max_ratio) + " bytes per stored byte";
  if (why.empty()) return true;
  set_last_archive_error(m_name + ": gzip data " + why);
  set_last_error(win_error::invalid_data);
  return false;
}

int gzip_file::write(const void* data, uint32_t length) const {
  if (!m_handle) return -1;
  if (length > INT_MAX) length = INT_MAX;
  // zlib gets the whole block in one call and reports 0 on failure. The plain stream below is
  // written in pieces and returns what was accepted before a failure.
  if (!m_direct) return gzwrite(static_cast<gzFile>(m_handle), data, length);
  const char* p = static_cast<const char*>(data);
  uint32_t done = 0;
  while (done < length) {
    size_t piece = length - done < k_max_piece ? length - done : k_max_piece;
    size_t n = fwrite(p + done, 1, piece, static_cast<FILE*>(m_handle));
    done += uint32_t(n);
    if (n < piece) break;
  }
  return int(done);
}

bool gzip_file::seek(long offset, int origin) const { return seek64(offset, origin); }

bool gzip_file::seek64(int64_t offset, int origin) const {
  if (!m_handle) return false;
  if (m_direct) return fseeko(static_cast<FILE*>(m_handle), off_t(offset), origin) == 0;
  // On compressed data the offset counts uncompressed bytes. Seeking back while reading makes zlib
  // decompress again from the start, and SEEK_END is not supported.
  return gzseek64(static_cast<gzFile>(m_handle), offset, origin) != -1;
}

bool gzip_file::is_direct() const {
  if (m_direct) return true;
  // Also true for a file opened through zlib that turns out to have no gzip header.
  return m_handle && gzdirect(static_cast<gzFile>(m_handle)) != 0;
}

int64_t gzip_file::getpos() const {
  if (!m_handle) return -1;
  if (m_direct) return int64_t(ftello(static_cast<FILE*>(m_handle)));
  // Position in the uncompressed data; get_offset gives the place in the stored file. For a plain
  // stream the two agree.
  return int64_t(gztell64(static_cast<gzFile>(m_handle)));
}

int64_t gzip_file::get_offset() const {
  if (!m_handle) return -1;
  if (m_direct) return int64_t(ftello(static_cast<FILE*>(m_handle)));
  return int64_t(gzoffset64(static_cast<gzFile>(m_handle)));
}

}  // namespace Kelo
