/*
 * Declares an owner for one socket descriptor, the address types it works with and the exception
 * it throws. A handle enters through create or attach, which also allocate the buffer, and leaves
 * through close or the destructor. Raw send and recv bypass that buffer while the stream calls use
 * it, so bytes written with sputc stay behind a later raw send until sflush, and raw recv does not
 * see what sgetc has already fetched. sock reaches addresses only through the abstract saddr,
 * which leaves the address family to derived classes such as sockinet.
 */
#pragma once
// A small socket library: Kelo::sock wraps one socket in non-blocking mode,
// waits for every blocking step with a time-out, and offers a buffered byte
// stream; Kelo::sockinet is the IPv4 flavour with its address class. Every
// failure throws Kelo::sock_exception with the operation's name and the
// Windows Sockets error number (10035 would block, 10038 not a socket, 10054
// connection reset, 10060 timed out, 10061 refused, ...).
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <exception>
#include <memory>

#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

namespace wsa_error {
// The plain Windows system code, which is why it lies outside the 10000 range of the socket
// errors.
inline constexpr int not_enough_memory = 8;
inline constexpr int would_block = 10035;
inline constexpr int not_socket = 10038;
inline constexpr int conn_reset = 10054;
inline constexpr int timed_out = 10060;
inline constexpr int conn_refused = 10061;
inline constexpr int host_not_found = 11001;
inline constexpr int no_data = 11004;
}  // namespace wsa_error

// The Windows Sockets number of an errno value (EINPROGRESS is 10035).
KELOBASE_API int wsa_error_from_errno(int err) noexcept;

// Carries the operation and code and leaves the text to what(), so throwing needs no formatting.
class KELOBASE_API sock_exception : public std::exception {
 public:
  sock_exception(const char* operation, int code) : m_ope(operation), m_code(code) {}
  sock_exception(const sock_exception&) = default;
  ~sock_exception() override;
  const char* ope() const { return m_ope; }
  int error() const { return m_code; }
  const char* what() const noexcept override;

 private:
  const char* m_ope;  // a string constant
  int m_code;
  // Empty until what() fills it; mutable because what() is const.
  mutable CKeloStringA m_message;
};

// Not copyable, because two objects with the same descriptor would both close it.
class KELOBASE_API sock {
 public:
  using handle = int;
  static constexpr handle invalid_socket = -1;
  enum sock_type { sock_stream = SOCK_STREAM, sock_dgram = SOCK_DGRAM, sock_raw = SOCK_RAW };
  enum optname {
    so_broadcast = SO_BROADCAST,
    so_debug = SO_DEBUG,
    so_dontroute = SO_DONTROUTE,
    so_keepalive = SO_KEEPALIVE,
    so_linger = SO_LINGER,
    so_oobinline = SO_OOBINLINE,
    so_rcvbuf = SO_RCVBUF,
    so_reuseaddr = SO_REUSEADDR,
    so_sndbuf = SO_SNDBUF,
    so_error = SO_ERROR,
  };
  // Seconds plus microseconds, as for select. {0, 0} checks without waiting, and a negative total
  // is treated the same way.
  struct stimeval {
    long tv_sec;
    long tv_usec;
  };

  // length() is used both as the size of an address handed to the system and as the room available
  // when the system fills one in, so it must match the storage behind addr().
  class KELOBASE_API saddr {
   public:
    virtual ~saddr();
    virtual sockaddr* addr() = 0;
    virtual const sockaddr* addr() const = 0;
    virtual int length() const = 0;
  };

  // Size of each half of m_buf, and so the largest piece that sflush sends or sgetc asks for at
  // once.
  static constexpr int area_size = 4096;

  sock();
  explicit sock(handle h);
  sock(const sock&) = delete;
  sock& operator=(const sock&) = delete;
  virtual ~sock();

  void create(int family, sock_type type, int protocol);
  void attach(handle h);
  // The default form sends buffered output first and may throw. The quiet form drops that output
  // and ignores a failing close, which suits cleanup.
  void close(bool quiet = false);
  explicit operator bool() const { return m_fd != invalid_socket; }
  // Lends the descriptor; this object still closes it.
  handle get_handle() const { return m_fd; }

  void bind(const saddr& address);
  void listen(int backlog);
  void connect(const saddr& address, uint32_t timeout_ms);
  // Throws 10060 if nobody connects in time. The caller owns the result and normally passes it to
  // the constructor or attach of another socket.
  handle accept(uint32_t timeout_ms, saddr* address = nullptr);
  handle accept(saddr* address, uint32_t timeout_ms) { return accept(timeout_ms, address); }
  void send(const void* data, int length, int flags = 0, const saddr* address = nullptr);
  // Names the receiver for each call, as unconnected datagram sockets need.
  void send(const saddr& address, const void* data, int length, int flags = 0) {
    send(data, length, flags, &address);
  }
  int recv(void* buffer, int size, int flags = 0, saddr* address = nullptr);
  int recv(saddr& address, void* buffer, int size, int flags = 0) { return recv(buffer, size, flags, &address); }
  bool is_readable(const stimeval& timeout) const;
  bool is_writable(const stimeval& timeout) const;
  void peeraddr(saddr& address) const;
  void localaddr(saddr& address) const;
  void ioctl(unsigned long command, void* argument) const;
  // An optname argument selects this form, a plain int such as SO_ERROR the one below.
  void getopt(int level, optname name, void* buffer, socklen_t* length) const;
  int getopt(int level, int name) const;
  void setopt(int level, int name, const void* data, socklen_t length);
  void setopt(int level, int name, int value) { setopt(level, name, &value, sizeof value); }

  uint32_t get_recv_timeout() const { return m_recv_timeout; }
  // Applies to each single wait inside recv, and so to each refill made by sgetc, sgets and sread.
  void set_recv_timeout(uint32_t ms) { m_recv_timeout = ms; }
  uint32_t get_send_timeout() const { return m_send_timeout; }
  void set_send_timeout(uint32_t ms) { m_send_timeout = ms; }
  bool get_eof_error() const { return m_eof_error; }
  // On, the end of the stream throws 10054. Off, recv returns 0 and sgetc -1, which is what a loop
  // that reads until the end needs.
  void set_eof_error(bool on) { m_eof_error = on; }

  bool get_broadcast() const { return getopt(SOL_SOCKET, SO_BROADCAST) != 0; }
  void set_broadcast(bool on) { setopt(SOL_SOCKET, SO_BROADCAST, on ? 1 : 0); }
  bool get_debug() const { return getopt(SOL_SOCKET, SO_DEBUG) != 0; }
  void set_debug(bool on) { setopt(SOL_SOCKET, SO_DEBUG, on ? 1 : 0); }
  bool get_dontlinger() const;
  void set_dontlinger(bool on);
  bool get_dontroute() const { return getopt(SOL_SOCKET, SO_DONTROUTE) != 0; }
  void set_dontroute(bool on) { setopt(SOL_SOCKET, SO_DONTROUTE, on ? 1 : 0); }
  bool get_keepalive() const { return getopt(SOL_SOCKET, SO_KEEPALIVE) != 0; }
  void set_keepalive(bool on) { setopt(SOL_SOCKET, SO_KEEPALIVE, on ? 1 : 0); }
  linger get_linger() const;
  void set_linger(const linger& value) { setopt(SOL_SOCKET, SO_LINGER, &value, sizeof value); }
  bool get_oobinline() const { return getopt(SOL_SOCKET, SO_OOBINLINE) != 0; }
  void set_oobinline(bool on) { setopt(SOL_SOCKET, SO_OOBINLINE, on ? 1 : 0); }
  int get_rcvbuf() const { return getopt(SOL_SOCKET, SO_RCVBUF); }
  void set_rcvbuf(int bytes) { setopt(SOL_SOCKET, SO_RCVBUF, bytes); }
  bool get_reuseaddr() const { return getopt(SOL_SOCKET, SO_REUSEADDR) != 0; }
  void set_reuseaddr(bool on) { setopt(SOL_SOCKET, SO_REUSEADDR, on ? 1 : 0); }
  int get_sndbuf() const { return getopt(SOL_SOCKET, SO_SNDBUF); }
  void set_sndbuf(int bytes) { setopt(SOL_SOCKET, SO_SNDBUF, bytes); }

  // Buffered byte stream.
  void sputc(int byte);
  void sputs(const char* text);
  void swrite(const void* data, int length);
  // Must be called before waiting for a reply, since a request shorter than the area otherwise
  // stays in memory.
  void sflush();
  int sgetc();
  bool sungetc(int byte);
  int sgets(char* buffer, int size);
  int sread(void* buffer, int length);

  // "operation: text" for a code, into buffer; null for a null or empty buffer.
  static char* get_message(const char* operation, int code, char* buffer, int size);

 private:
  // Keeps a time-out apart from an error, so callers can throw under their own operation name or
  // simply return false.
  enum class ready { yes, timed_out, error };
  ready wait(short events, uint32_t timeout_ms, int& code, short* revents = nullptr) const;
  bool wait_ready(short events, const stimeval& timeout) const;

  handle m_fd = invalid_socket;
  uint32_t m_recv_timeout = 60000;
  uint32_t m_send_timeout = 60000;
  bool m_eof_error = true;
  // Null until the first attach, which is how the stream calls notice that there has never been a
  // socket.
  std::unique_ptr<unsigned char[]> m_buf;  // read area, then write area
  // Next unread byte and number of bytes left; their sum never passes area_size, and sungetc
  // leaves it unchanged.
  int m_rpos = 0, m_rcount = 0;
  // Bytes waiting in the write area, 0 to area_size; the next one goes to area_size + m_wcount.
  int m_wcount = 0;
};

class KELOBASE_API sockinet : public sock {
 public:
  // Is itself the sockaddr_in that the system reads and fills, so no copying back is needed after
  // accept or recv.
  class KELOBASE_API saddr : public sock::saddr, public sockaddr_in {
   public:
    saddr();
    saddr(uint32_t address, uint16_t port);
    saddr(uint32_t address, const char* service, const char* protocol);
    saddr(const char* host, uint16_t port);
    saddr(const char* host, const char* service, const char* protocol);
    saddr(const saddr& other);
    saddr& operator=(const saddr& other);

    // The inner cast moves the pointer to the sockaddr_in part. Reinterpreting this directly would
    // hand the system the start of the object, where the virtual table pointer normally lies.
    sockaddr* addr() override { return reinterpret_cast<sockaddr*>(static_cast<sockaddr_in*>(this)); }
    const sockaddr* addr() const override {
      return reinterpret_cast<const sockaddr*>(static_cast<const sockaddr_in*>(this));
    }
    int length() const override { return int(sizeof(sockaddr_in)); }

    // Host order, as are the ports here: 0x7F000001 stands for 127.0.0.1. The fields themselves
    // are kept in network order.
    void set_addr(uint32_t address);
    void set_addr(const char* host);
    void set_port(uint16_t port);
    void set_port(const char* service, const char* protocol);
    uint16_t port() const;
    CKeloStringA addrstr() const;
    // The reverse lookup's name; empty for 0.0.0.0, 255.255.255.255 and when
    // the lookup finds nothing.
    CKeloStringA hostname() const;
  };

  sockinet() = default;
  explicit sockinet(handle h) : sock(h) {}
  // Hides the three-argument create of sock, hence the qualified call. Protocol 0 lets the system
  // choose the usual one for the type.
  void create(sock_type type, int protocol = 0) { sock::create(AF_INET, type, protocol); }
  bool get_tcpnodelay() const;
  void set_tcpnodelay(bool on);
  static CKeloStringA ntoa(uint32_t address);  // host order
};

}  // namespace Kelo
