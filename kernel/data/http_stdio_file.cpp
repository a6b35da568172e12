// The memory stream (glibc cookie stream) and the HTTP-backed stdio file.
#include "kernel/data/http_stdio_file.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "kernel/data/http_transport.h"
#include "kernel/data/url_cache.h"
#include "kernel/foundation/kelo_string.h"

namespace Kelo {

namespace intl {

namespace {

// State of one memory stream. pos stays between 0 and size, which cookie_read relies on when it
// subtracts them. The block is borrowed, the cookie itself belongs to the FILE.
struct memory_cookie {
  const unsigned char* data;
  size_t size;
  size_t pos;
};

ssize_t cookie_read(void* c, char* out, size_t n) {
  auto* m = static_cast<memory_cookie*>(c);
  size_t left = m->size - m->pos;
  if (n > left) n = left;
  if (n) std::memcpy(out, m->data + m->pos, n);
  m->pos += n;
  // Returning 0 at the end of the block is how stdio learns of end of file.
  return ssize_t(n);
}

int cookie_seek(void* c, off64_t* offset, int whence) {
  auto* m = static_cast<memory_cookie*>(c);
  // An unknown whence gives -1 and is refused below with EINVAL.
  int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->pos) : whence == SEEK_END ? int64_t(m->size) : -1;
  if (base < 0) {
    errno = EINVAL;
    return -1;
  }
  int64_t target = base + int64_t(*offset);
  // A target equal to size is allowed: it is the end position, from which a read returns 0.
  if (target < 0 || uint64_t(target) > m->size) {
    errno = EINVAL;
    return -1;
  }
  // Besides moving, a cookie seek has to report the new absolute position through offset, which
  // stdio uses for ftell.
  m->pos = size_t(target);
  *offset = target;
  return 0;
}

int cookie_close(void* c) {
  delete static_cast<memory_cookie*>(c);
  return 0;
}

FILE* open_memory(const void* data, size_t size, size_t pos) {
  auto* cookie = new memory_cookie{static_cast<const unsigned char*>(data), size, pos};
  cookie_io_functions_t io{cookie_read, nullptr, cookie_seek, cookie_close};
  FILE* fp = fopencookie(cookie, "r", io);
  // Without a stream the close hook will not run, so the cookie is freed here.
  if (!fp) delete cookie;
  return fp;
}

}  // namespace

crt_stdio_stream::crt_stdio_stream(const crt_stdio_stream& other) { *this = other; }

// Opens a separate stream over the same block, so the two positions move independently afterwards.
// If ftell fails, the copy starts at 0.
crt_stdio_stream& crt_stdio_stream::operator=(const crt_stdio_stream& other) {
  // Closing first on self-assignment would lose the block that is about to be copied.
  if (this == &other) return *this;
  close();
  if (other.m_fp) {
    long pos = ftell(other.m_fp);
    m_data = other.m_data;
    m_size = other.m_size;
    m_fp = open_memory(m_data, m_size, pos < 0 ? 0 : size_t(pos));
  }
  return *this;
}

FILE* crt_stdio_stream::init(const void* buffer, size_t size) {
  close();
  m_data = buffer;
  m_size = size;
  m_fp = open_memory(buffer, size, 0);
  return m_fp;
}

void crt_stdio_stream::clear_eof() {
  if (m_fp) clearerr(m_fp);
}

void crt_stdio_stream::close() {
  if (m_fp) fclose(m_fp);
  m_fp = nullptr;
  m_data = nullptr;
  m_size = 0;
}

}  // namespace intl

namespace {

// The comparison stops at the first difference, and the terminator of a short name counts as one,
// so nothing past it is read.
bool is_url(const char16_t* s) {
  auto starts = [&](const char16_t* p) {
    const char16_t* t = s;
    while (*p)
      if (*t++ != *p++) return false;
    return true;
  };
  return s && (starts(u"http://") || starts(u"https://"));
}

bool is_url(const char* s) {
  return s && (std::strncmp(s, "http://", 7) == 0 || std::strncmp(s, "https://", 8) == 0);
}

// An HTTP status decides first; the connection errors count only when no status arrived. A 500, or
// a 200 that broke off midway, ends as download_failure.
int32_t hresult_of(const http_response& r) {
  if (r.status == 401 || r.status == 407 || r.curl_code == CURLE_LOGIN_DENIED) return hresult::access_denied;
  if (r.status == 404 || r.status == 410) return hresult::resource_not_found;
  if (r.status == 0) {
    if (r.curl_code == CURLE_COULDNT_RESOLVE_HOST) return hresult::resource_not_found;
    if (r.curl_code == CURLE_COULDNT_CONNECT || r.curl_code == CURLE_OPERATION_TIMEDOUT)
      return hresult::cannot_connect;
  }
  return hresult::download_failure;
}

}  // namespace

// Closes while this class's close() still applies; in the base destructor a virtual call no longer
// reaches it.
http_stdio_file::~http_stdio_file() { close(); }

bool http_stdio_file::open(const char16_t* name, const char16_t* mode) {
  if (is_url(name)) return http_open(to_utf8(name).c_str());
  m_scheme = scheme_file;
  m_hr = 0;
  // Has to come before the base opens anything, since close() tells a memory stream from a local
  // file by the current m_fp.
  close();
  return stdio_file::open(name, mode);
}

bool http_stdio_file::open(const char* name, const char* mode) {
  if (is_url(name)) return http_open(name);
  m_scheme = scheme_file;
  m_hr = 0;
  close();
  return stdio_file::open(name, mode);
}

// Downloads the whole resource before the stream exists, so later reads and seeks work on memory
// alone. On each failure m_hr holds the reason and no stream is open.
bool http_stdio_file::http_open(const char* url) {
  close();
  m_scheme = scheme_url;
  // Downloads are serialised with each other and with the URL cache.
  std::unique_lock<urlcache_mutex> lock;
  if (!urlcache_lock_fetch_mutex(lock)) {
    m_hr = hresult::timeout;
    return false;
  }
  http_response response;
  http_get_options options;
  options.credentials_in_url = false;  // nothing that asks for a password is answered
  bool ok = false;
  try {
    // http_get returns true for any finished transfer, so the status is tested as well; an error
    // page is not offered as content.
    ok = http_get(url, m_buffer, response, options) && response.status == 200;
  } catch (const std::bad_alloc&) {
    m_buffer.clear();
    m_hr = hresult::out_of_memory;
    return false;
  }
  // What follows touches this object alone, so other downloads need not wait for it.
  lock.unlock();
  if (!ok) {
    m_buffer.clear();
    m_hr = hresult_of(response);
    return false;
  }
  // The stream reads straight from the buffer's bytes, so m_buffer must not change until close().
  m_fp = m_memory.init(m_buffer.cdata(), size_t(m_buffer.size()));
  if (!m_fp) {
    m_buffer.clear();
    m_hr = hresult::out_of_memory;
    return false;
  }
  m_hr = hresult::ok;
  return true;
}

bool http_stdio_file::close() {
  if (memory_mode()) {
    // m_memory owns this FILE and closes it on the next line. The stream goes before the buffer it
    // reads from.
    m_fp = nullptr;
    m_memory.close();
    m_buffer.clear();
    return true;
  }
  m_buffer.clear();
  return stdio_file::close();
}

bool http_stdio_file::seek(long offset, int origin) {
  if (!memory_mode()) return stdio_file::seek(offset, origin);
  int64_t size = int64_t(m_buffer.size());
  int64_t base;
  switch (origin) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = getpos(); break;
    case SEEK_END: base = size; break;
    default: return false;
  }
  int64_t target = base + offset;
  // A negative base means that ftell failed. The end itself is a valid target, anything beyond it
  // is not.
  if (base < 0 || target < 0 || target > size) return false;
  return fseeko(m_fp, off_t(target), SEEK_SET) == 0;  // also clears end of file
}

long http_stdio_file::getpos() const {
  if (!memory_mode()) return stdio_file::getpos();
  return ftell(m_fp);
}

int64_t http_stdio_file::file_length() const {
  if (!memory_mode()) return stdio_file::file_length();
  return int64_t(m_buffer.size());
}

}  // namespace Kelo
