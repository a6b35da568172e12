/*
 * Carries out socket calls on non-blocking descriptors by pairing a wait in poll with the system
 * call it makes possible. The private wait runs poll, wait_ready turns its answer into ready, not
 * ready or an exception, and send, recv and accept pass through that before they touch the
 * descriptor, while connect starts first and waits afterwards. The buffered calls sit on top:
 * sgetc refills its area through recv, and sflush empties the other area through send. Errors
 * leave through fail or fail_errno, and their text is put together only when what() asks for it.
 */
#include "kernel/foundation/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace Kelo {
namespace {

// The exception keeps the pointer op and not a copy, so callers must pass a string literal.
[[noreturn]] void fail(const char* op, int code) { throw sock_exception(op, code); }
// Reads errno, so it has to come straight after the failed call, before anything else can change
// the value.
[[noreturn]] void fail_errno(const char* op) { fail(op, wsa_error_from_errno(errno)); }

struct wsa_text {
  int code;
  const char* text;
};

const wsa_text texts[] = {
    {8, "Not enough memory is available."},
    {10004, "A blocking operation was interrupted."},
    {10013, "Access to the socket was denied."},
    {10014, "A bad address was passed."},
    {10022, "An invalid argument was supplied."},
    {10024, "Too many open sockets."},
    {10035, "The operation would block."},
    {10036, "An operation is now in progress."},
    {10037, "An operation is already in progress."},
    {10038, "The handle is not a socket."},
    {10039, "A destination address is required."},
    {10040, "The message is too long."},
    {10041, "The protocol does not suit this socket type."},
    {10042, "The protocol option is not known."},
    {10043, "The protocol is not supported."},
    {10044, "The socket type is not supported."},
    {10045, "The operation is not supported on this socket."},
    {10047, "The address family is not supported."},
    {10048, "The address is already in use."},
    {10049, "The address is not valid here."},
    {10050, "The network is down."},
    {10051, "The network cannot be reached."},
    {10052, "The connection was dropped by a network reset."},
    {10053, "The connection was aborted by this computer."},
    {10054, "The connection was closed by the remote host."},
    {10055, "No buffer space is available."},
    {10056, "The socket is already connected."},
    {10057, "The socket is not connected."},
    {10058, "The socket has been shut down."},
    {10060, "The operation timed out."},
    {10061, "The connection was refused."},
    {10064, "The host is down."},
    {10065, "The host cannot be reached."},
    {11001, "The host is not known."},
    {11002, "The host name could not be resolved now; try again."},
    {11003, "A name lookup failed for good."},
    {11004, "The name has no data of the requested kind."},
};

// poll takes a signed count and waits forever on a negative one. Without the clamp 0xFFFFFFFF
// would turn into -1 and never time out; with it the wait ends after INT_MAX milliseconds, about
// 24.8 days.
int clamp_ms(uint32_t ms) { return ms > uint32_t(INT_MAX) ? INT_MAX : int(ms); }

// Resolver results are a number range of their own, apart from errno, so they need this separate
// mapping. Unlisted values, including 0 when a lookup succeeded but gave no entry, come out as
// 11003.
int lookup_error(int gai) {
  switch (gai) {
    case EAI_NONAME: return 11001;
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
#ifdef EAI_NODATA
    case EAI_NODATA: return 11004;
#endif
    case EAI_MEMORY: return 8;
    default: return 11003;
  }
}

}  // namespace

// Several errno values may share one result: EAGAIN and EINPROGRESS both give 10035, ECONNRESET
// and EPIPE both 10054. A value without a case becomes 10022, the same number as EINVAL, so 10022
// alone does not prove an invalid argument.
int wsa_error_from_errno(int err) noexcept {
  switch (err) {
    case EINTR: return 10004;
    case EBADF: return 10038;
    case EACCES: case EPERM: return 10013;
    case EFAULT: return 10014;
    case EINVAL: return 10022;
    case EMFILE: case ENFILE: return 10024;
    case EAGAIN: case EINPROGRESS: return 10035;
    case EALREADY: return 10037;
    case ENOTSOCK: return 10038;
    case EDESTADDRREQ: return 10039;
    case EMSGSIZE: return 10040;
    case EPROTOTYPE: return 10041;
    case ENOPROTOOPT: return 10042;
    case EPROTONOSUPPORT: return 10043;
    case ESOCKTNOSUPPORT: return 10044;
    case EOPNOTSUPP: return 10045;
    case EPFNOSUPPORT: return 10046;
    case EAFNOSUPPORT: return 10047;
    case EADDRINUSE: return 10048;
    case EADDRNOTAVAIL: return 10049;
    case ENETDOWN: return 10050;
    case ENETUNREACH: return 10051;
    case ENETRESET: return 10052;
    case ECONNABORTED: return 10053;
    case ECONNRESET: case EPIPE: return 10054;
    case ENOBUFS: case ENOMEM: return 10055;
    case EISCONN: return 10056;
    case ENOTCONN: return 10057;
    case ESHUTDOWN: return 10058;
    case ETIMEDOUT: return 10060;
    case ECONNREFUSED: return 10061;
    case EHOSTDOWN: return 10064;
    case EHOSTUNREACH: return 10065;
    default: return 10022;
  }
}

// ---- sock_exception ----

sock_exception::~sock_exception() = default;

// The text is built on the first call and kept in the exception, so the returned pointer stays
// good as long as the object does. Nothing may escape from a noexcept function, hence the fixed
// text if building the string throws.
const char* sock_exception::what() const noexcept {
  if (m_message.IsEmpty()) {
    try {
      char buf[4096];
      sock::get_message(m_ope, m_code, buf, int(sizeof buf));
      m_message = buf;
    } catch (...) {
      return "socket error";
    }
  }
  return m_message.GetString();
}

char* sock::get_message(const char* operation, int code, char* buffer, int size) {
  if (!buffer || size <= 0) return nullptr;
  const char* text = nullptr;
  for (const auto& t : texts)
    if (t.code == code) text = t.text;
  // Declared outside the if because text may point into it until the final snprintf. Code 10046 is
  // not in the table, so with operation "socket" the result is "socket: error 10046".
  char number[32];
  if (!text) {
    std::snprintf(number, sizeof number, "error %d", code);
    text = number;
  }
  // snprintf cuts the text to size and still ends it with a zero byte, so a short buffer gives a
  // shortened message.
  if (operation && *operation) std::snprintf(buffer, size_t(size), "%s: %s", operation, text);
  else std::snprintf(buffer, size_t(size), "%s", text);
  return buffer;
}

// ---- sock ----

sock::saddr::~saddr() = default;

sock::sock() = default;

sock::sock(handle h) { attach(h); }

// close(true) throws away buffered output, so the flush has to come first. It can wait as long as
// the send time-out, and its exception is caught because a destructor must not throw.
sock::~sock() {
  try {
    if (m_wcount > 0 && m_fd != invalid_socket) sflush();
  } catch (const sock_exception&) {
    // Pending output that cannot be sent is dropped with the socket.
  }
  close(true);
}

// The new socket is made before attach closes the old one, so a failure in ::socket leaves the
// current connection as it was. SOCK_CLOEXEC keeps the descriptor from being inherited by programs
// started with exec.
void sock::create(int family, sock_type type, int protocol) {
  handle h = ::socket(family, int(type) | SOCK_CLOEXEC, protocol);
  if (h < 0) fail_errno("socket");
  attach(h);
}

// Takes over h and closes the previous handle quietly, which discards its unsent output. h must
// therefore not be the handle already held, as it would be closed before use. Passing
// invalid_socket amounts to a quiet close.
void sock::attach(handle h) {
  close(true);
  if (h == invalid_socket) return;
  m_fd = h;
  int fl = ::fcntl(h, F_GETFL);
  if (fl < 0 || ::fcntl(h, F_SETFL, fl | O_NONBLOCK) < 0) fail_errno("ioctl");
  // One block serves both directions: bytes 0 to 4095 for reading, 4096 to 8191 for writing. The
  // nothrow form lets a shortage of memory surface as a sock_exception with code 8 like the other
  // failures.
  m_buf.reset(new (std::nothrow) unsigned char[2 * area_size]);
  if (!m_buf) fail("initsock", wsa_error::not_enough_memory);
  m_rpos = m_rcount = m_wcount = 0;
}

// May be called repeatedly; without a handle it does nothing. If the flush fails, the handle is
// still closed before the exception goes on to the caller. m_buf stays allocated, so the stream
// calls after a close fail in wait with 10038 once they need the socket.
void sock::close(bool quiet) {
  if (m_fd == invalid_socket) return;
  if (!quiet && m_wcount > 0) {
    try {
      sflush();
    } catch (const sock_exception&) {
      close(true);
      throw;
    }
  }
  handle h = m_fd;
  // Cleared before ::close so that a failing ::close cannot lead to a second attempt on the same
  // number, which might by then belong to another file.
  m_fd = invalid_socket;
  m_rpos = m_rcount = m_wcount = 0;
  if (::close(h) != 0 && !quiet) fail_errno("closesocket");
}

// code is meaningful only with ready::error and is 0 otherwise. A timeout_ms of 0 asks for the
// present state without waiting.
sock::ready sock::wait(short events, uint32_t timeout_ms, int& code, short* revents) const {
  code = 0;
  if (revents) *revents = 0;
  if (m_fd == invalid_socket) {
    code = wsa_error::not_socket;
    return ready::error;
  }
  pollfd p{m_fd, events, 0};
  int n;
  do n = ::poll(&p, 1, clamp_ms(timeout_ms));
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    code = wsa_error_from_errno(errno);
    return ready::error;
  }
  if (n == 0) return ready::timed_out;
  if (revents) *revents = p.revents;
  // poll reports a descriptor that is not open as an event with a positive count, not as a failed
  // call, so it needs its own test.
  if (p.revents & POLLNVAL) {
    code = wsa_error::not_socket;
    return ready::error;
  }
  return ready::yes;
}

bool sock::wait_ready(short events, const stimeval& timeout) const {
  // Fractions of a millisecond are cut off: {1, 500000} gives 1500, and {0, 999} gives 0, a check
  // without waiting.
  long long ms = (long long)timeout.tv_sec * 1000 + timeout.tv_usec / 1000;
  if (ms < 0) ms = 0;
  int code;
  short revents;
  ready r = wait(short(events | POLLERR), ms > INT_MAX ? uint32_t(INT_MAX) : uint32_t(ms), code, &revents);
  if (r == ready::error) {
    if (events == POLLIN && !m_eof_error && code == wsa_error::conn_reset) return true;
    fail("select", code);
  }
  if (r == ready::timed_out) return false;
  // A pending error (a reset) is what the exception set reports.
  if ((revents & POLLERR) && !(revents & events)) fail("select", wsa_error::conn_reset);
  // If the wanted event and POLLERR arrive together, the answer is true and the following system
  // call reports the actual error. POLLHUP counts as ready too, so that recv gets to see the end
  // of the stream instead of waiting for data.
  return (revents & (events | POLLHUP)) != 0;
}

bool sock::is_readable(const stimeval& timeout) const { return wait_ready(POLLIN, timeout); }
bool sock::is_writable(const stimeval& timeout) const { return wait_ready(POLLOUT, timeout); }

namespace {
// 1500 ms becomes {1, 500000}; wait_ready turns it back into 1500.
sock::stimeval to_timeval(uint32_t ms) { return {long(ms / 1000), long((ms % 1000) * 1000)}; }
}  // namespace

void sock::bind(const saddr& address) {
  if (::bind(m_fd, address.addr(), socklen_t(address.length())) != 0) fail_errno("bind");
}

void sock::listen(int backlog) {
  if (::listen(m_fd, backlog) != 0) fail_errno("listen");
}

// On a non-blocking socket ::connect usually returns at once with EINPROGRESS, and the socket
// turns writable when the attempt is decided. After a time-out the handle stays open and attached;
// closing it is up to the caller.
void sock::connect(const saddr& address, uint32_t timeout_ms) {
  if (::connect(m_fd, address.addr(), socklen_t(address.length())) == 0) return;
  if (errno != EINPROGRESS && errno != EAGAIN) fail_errno("connect");
  int code;
  ready r = wait(POLLOUT, timeout_ms, code);
  if (r == ready::error) fail("connect", code);
  if (r == ready::timed_out) fail("connect", wsa_error::timed_out);
  // Writable also when the attempt failed: the socket's error tells.
  int err = 0;
  socklen_t len = sizeof err;
  if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) fail_errno("connect");
  if (err != 0) fail("connect", wsa_error_from_errno(err));
}

// The returned handle belongs to the caller and is not yet in non-blocking mode, since accept4 is
// asked only for SOCK_CLOEXEC; attach adds that mode.
sock::handle sock::accept(uint32_t timeout_ms, saddr* address) {
  if (!is_readable(to_timeval(timeout_ms))) fail("accept", wsa_error::timed_out);
  socklen_t len = address ? socklen_t(address->length()) : 0;
  handle h = ::accept4(m_fd, address ? address->addr() : nullptr, address ? &len : nullptr, SOCK_CLOEXEC);
  if (h < 0) fail_errno("accept");
  return h;
}

// Returns only when all bytes were handed to the system. If 6 of 10 are taken, p moves on by 6 and
// the loop waits again for the other 4. The time-out starts afresh for every wait, so it limits a
// stall and not the whole transfer. A length of 0 or less sends nothing.
void sock::send(const void* data, int length, int flags, const saddr* address) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    if (!is_writable(to_timeval(m_send_timeout))) fail("send", wsa_error::timed_out);
    // MSG_NOSIGNAL makes a write to a closed connection fail with EPIPE, reported as 10054,
    // instead of raising SIGPIPE, which ends the process by default.
    ssize_t n = address ? ::sendto(m_fd, p, size_t(length), flags | MSG_NOSIGNAL, address->addr(),
                                   socklen_t(address->length()))
                        : ::send(m_fd, p, size_t(length), flags | MSG_NOSIGNAL);
    if (n < 0) {
      // Readiness is only a hint; the call can still find no room or be interrupted, so the loop
      // goes back to waiting.
      if (errno == EAGAIN || errno == EINTR) continue;
      fail_errno("send");
    }
    if (n == 0) fail("send", wsa_error::conn_reset);
    p += n;
    length -= int(n);
  }
}

// Makes one successful receive and returns what it brought, which may be less than size.
// m_eof_error decides how the end of the stream appears: as an exception with 10054, or as a
// result of 0, and in the second case a reset counts as the end as well.
int sock::recv(void* buffer, int size, int flags, saddr* address) {
  for (;;) {
    if (!is_readable(to_timeval(m_recv_timeout))) fail("recv", wsa_error::timed_out);
    socklen_t len = address ? socklen_t(address->length()) : 0;
    ssize_t n = address ? ::recvfrom(m_fd, buffer, size_t(size > 0 ? size : 0), flags, address->addr(), &len)
                        : ::recv(m_fd, buffer, size_t(size > 0 ? size : 0), flags);
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      if (errno == ECONNRESET && !m_eof_error) return 0;
      fail_errno("recv");
    }
    // With size 0 a result of 0 says nothing about the connection, so it is passed on as a plain
    // count.
    if (n == 0 && size > 0) {
      if (m_eof_error) fail("recv", wsa_error::conn_reset);
      return 0;
    }
    return int(n);
  }
}

void sock::peeraddr(saddr& address) const {
  socklen_t len = socklen_t(address.length());
  if (::getpeername(m_fd, address.addr(), &len) != 0) fail_errno("getpeername");
}

void sock::localaddr(saddr& address) const {
  socklen_t len = socklen_t(address.length());
  if (::getsockname(m_fd, address.addr(), &len) != 0) fail_errno("getsockname");
}

void sock::ioctl(unsigned long command, void* argument) const {
  if (::ioctl(m_fd, command, argument) != 0) fail_errno("ioctl");
}

void sock::getopt(int level, optname name, void* buffer, socklen_t* length) const {
  if (::getsockopt(m_fd, level, int(name), buffer, length) != 0) fail_errno("getsockopt");
}

int sock::getopt(int level, int name) const {
  int value = 0;
  socklen_t len = sizeof value;
  if (::getsockopt(m_fd, level, name, &value, &len) != 0) fail_errno("getsockopt");
  return value;
}

void sock::setopt(int level, int name, const void* data, socklen_t length) {
  if (::setsockopt(m_fd, level, name, data, length) != 0) fail_errno("setsockopt");
}

linger sock::get_linger() const {
  linger l{};
  socklen_t len = sizeof l;
  // so_linger has the type optname, which picks the overload that takes a buffer and not the one
  // returning an int.
  getopt(SOL_SOCKET, so_linger, &l, &len);
  return l;
}

bool sock::get_dontlinger() const { return get_linger().l_onoff == 0; }

void sock::set_dontlinger(bool on) {
  // Reads the current setting first so that switching the flag keeps the linger time in seconds.
  linger l = get_linger();
  l.l_onoff = on ? 0 : 1;
  set_linger(l);
}

// ---- buffered stream ----

void sock::sputc(int byte) {
  if (!m_buf) fail("sflush", wsa_error::not_socket);
  // The area is sent when a byte finds it full, not when it fills up: 4096 bytes stay buffered and
  // the 4097th triggers the send. This keeps the index below the end of the block.
  if (m_wcount == area_size) sflush();
  m_buf[area_size + m_wcount++] = static_cast<unsigned char>(byte);
}

void sock::sputs(const char* text) {
  for (; text && *text; ++text) sputc(static_cast<unsigned char>(*text));
}

// Goes through the area byte by byte. Starting empty, 10000 bytes cause two sends of 4096 and
// leave 1808 waiting for sflush.
void sock::swrite(const void* data, int length) {
  const unsigned char* p = static_cast<const unsigned char*>(data);
  for (int i = 0; i < length; ++i) sputc(p[i]);
}

void sock::sflush() {
  if (!m_buf) fail("sflush", wsa_error::not_socket);
  int n = m_wcount;
  // Reset before sending, so if send throws, the bytes are given up and neither close nor the
  // destructor sends them again.
  m_wcount = 0;
  if (n > 0) send(m_buf.get() + area_size, n);
}

// Gives 0 to 255, or -1 at the end of the stream, which is reached only with m_eof_error off;
// otherwise recv throws. A refill takes whatever has arrived, up to 4096 bytes, and does not wait
// for a full area.
int sock::sgetc() {
  if (!m_buf) fail("srefill", wsa_error::not_socket);
  if (m_rcount == 0) {
    int n = recv(m_buf.get(), area_size);
    if (n <= 0) return -1;
    m_rpos = 0;
    m_rcount = n;
  }
  --m_rcount;
  return m_buf[m_rpos++];
}

// Can step back only over bytes taken since the last refill. After a successful sgetc at least one
// step is possible; at position 0 the answer is false.
bool sock::sungetc(int byte) {
  if (byte < 0 || !m_buf || m_rpos == 0) return false;
  m_buf[--m_rpos] = static_cast<unsigned char>(byte);
  ++m_rcount;
  return true;
}

// Keeps the line feed and always ends the text with a zero byte. "ab\n" with size 10 returns 3;
// with size 3 it returns 2 and leaves the line feed for the next call.
int sock::sgets(char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int n = 0;
  while (n < size - 1) {
    int c = sgetc();
    if (c < 0) break;
    buffer[n++] = char(c);
    if (c == '\n') break;
  }
  buffer[n] = '\0';
  return n;
}

// sgetc fetches one byte and refills if needed, then the rest of the area is copied in one go. For
// 5000 bytes and full refills the rounds bring 1 + 4095 and 1 + 903. A result below length means
// the stream ended.
int sock::sread(void* buffer, int length) {
  unsigned char* p = static_cast<unsigned char*>(buffer);
  int n = 0;
  while (n < length) {
    int c = sgetc();
    if (c < 0) break;
    p[n++] = static_cast<unsigned char>(c);
    int take = std::min(m_rcount, length - n);  // the rest of the area at once
    std::memcpy(p + n, m_buf.get() + m_rpos, size_t(take));
    m_rpos += take;
    m_rcount -= take;
    n += take;
  }
  return n;
}

// ---- sockinet ----

bool sockinet::get_tcpnodelay() const { return getopt(IPPROTO_TCP, TCP_NODELAY) != 0; }
void sockinet::set_tcpnodelay(bool on) { setopt(IPPROTO_TCP, TCP_NODELAY, on ? 1 : 0); }

CKeloStringA sockinet::ntoa(uint32_t address) {
  in_addr a{htonl(address)};
  char buf[INET_ADDRSTRLEN];
  if (!inet_ntop(AF_INET, &a, buf, sizeof buf)) fail_errno("inet_ntoa");
  return CKeloStringA(buf);
}

sockinet::saddr::saddr() : sockaddr_in{} { sin_family = AF_INET; }

sockinet::saddr::saddr(uint32_t address, uint16_t port) : saddr() {
  set_addr(address);
  set_port(port);
}

sockinet::saddr::saddr(uint32_t address, const char* service, const char* protocol) : saddr() {
  set_addr(address);
  set_port(service, protocol);
}

sockinet::saddr::saddr(const char* host, uint16_t port) : saddr() {
  set_addr(host);
  set_port(port);
}

sockinet::saddr::saddr(const char* host, const char* service, const char* protocol) : saddr() {
  set_addr(host);
  set_port(service, protocol);
}

// The abstract base holds no data, so only the sockaddr_in part has anything to copy; the
// assignment below works the same way.
sockinet::saddr::saddr(const saddr& other) : sock::saddr(), sockaddr_in(other) {}

sockinet::saddr& sockinet::saddr::operator=(const saddr& other) {
  static_cast<sockaddr_in&>(*this) = other;
  return *this;
}

void sockinet::saddr::set_addr(uint32_t address) { sin_addr.s_addr = htonl(address); }

// A dotted address is taken directly, without the resolver. For a name the first entry found is
// used; the AF_INET hint guarantees that it is a sockaddr_in, which the cast relies on.
void sockinet::saddr::set_addr(const char* host) {
  if (host && inet_pton(AF_INET, host, &sin_addr) == 1) return;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host ? host : "", nullptr, &hints, &found);
  if (rc != 0 || !found) fail("gethostbyname", lookup_error(rc));
  sin_family = AF_INET;
  sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  freeaddrinfo(found);
}

void sockinet::saddr::set_port(uint16_t port) { sin_port = htons(port); }

// A decimal number from 1 to 65535 is used as it is, so "80" needs no lookup. "http", "80x" and
// "70000" fail the test and go to the services database, where no match throws 11004.
void sockinet::saddr::set_port(const char* service, const char* protocol) {
  char* end = nullptr;
  unsigned long n = service ? std::strtoul(service, &end, 10) : 0;
  if (n != 0 && n <= 0xFFFF && end && *end == '\0') {
    set_port(uint16_t(n));
    return;
  }
  servent entry;
  servent* result = nullptr;
  char buf[1024];
  if (!service || getservbyname_r(service, protocol, &entry, buf, sizeof buf, &result) != 0 || !result)
    fail("getservbyname", wsa_error::no_data);
  // s_port is already in network order; another htons would swap the bytes.
  sin_port = uint16_t(result->s_port);
}

uint16_t sockinet::saddr::port() const { return ntohs(sin_port); }

CKeloStringA sockinet::saddr::addrstr() const { return ntoa(ntohl(sin_addr.s_addr)); }

CKeloStringA sockinet::saddr::hostname() const {
  // Both constants read the same in either byte order, so no conversion is needed here.
  if (sin_addr.s_addr == INADDR_ANY || sin_addr.s_addr == INADDR_BROADCAST) return CKeloStringA();
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes the call fail when there is no name; otherwise it would return the numeric
  // address as text.
  if (getnameinfo(addr(), socklen_t(length()), host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
    return CKeloStringA();
  return CKeloStringA(host);
}

}  // namespace Kelo
