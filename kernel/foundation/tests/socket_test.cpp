// Sockets over loopback only, with short time-outs so nothing waits long.
#include "kernel/foundation/socket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace socket_test {

namespace {

using Kelo::sock;
using Kelo::sock_exception;
using Kelo::sockinet;

// The address as one number with the first octet in the high byte: 0x7F is 127, so this is
// 127.0.0.1.
constexpr uint32_t loopback = 0x7F000001;

// Turns a thrown sock_exception into its code, so a failure can be compared in one line. An action
// that throws nothing gives 0, which shows up as a mismatch where an error is expected; other
// exception types pass through and fail the test.
int code_of(auto&& action) {
  try {
    action();
  } catch (const sock_exception& e) {
    return e.error();
  }
  return 0;
}

// A listening socket on a free loopback port, and a connected pair.
struct Pair {
  sockinet listener, client, server;
  // Port 0 lets the system choose a free port, so localaddr has to read the real one back after
  // bind. One thread can do both ends because the listen queue completes the connection before
  // accept takes it.
  Pair() {
    listener.create(sock::sock_stream);
    listener.bind(sockinet::saddr(loopback, uint16_t(0)));
    listener.listen(4);
    sockinet::saddr at;
    listener.localaddr(at);
    client.create(sock::sock_stream);
    client.connect(at, 2000);
    server.attach(listener.accept(2000));
  }
};

TEST(Sockets, StreamLinesAndPeerClose) {
  Pair p;
  p.client.sputs("first line\nsecond");
  p.client.swrite("\nx", 2);
  // The reads below run in this same thread, so the text has to be on its way before the server
  // waits for it.
  p.client.sflush();
  char line[64];
  EXPECT_EQ(p.server.sgets(line, sizeof line), 11);
  EXPECT_STREQ(line, "first line\n");
  EXPECT_EQ(p.server.sgets(line, 4), 3);  // size - 1 bytes at most
  EXPECT_STREQ(line, "sec");
  EXPECT_EQ(p.server.sgets(line, 1), 0);  // only the terminator
  EXPECT_STREQ(line, "");
  // The 'c' goes back in front of the unread "ond\n", so the next line read is "cond\n", five
  // bytes.
  EXPECT_TRUE(p.server.sungetc('c'));     // a byte was read from this area before
  EXPECT_FALSE(p.server.sungetc(-1));
  EXPECT_EQ(p.server.sgets(line, sizeof line), 5);
  EXPECT_STREQ(line, "cond\n");
  p.client.close();
  // The last byte is still there, then the end.
  EXPECT_EQ(p.server.sgetc(), 'x');
  // By default the end of the stream is thrown as a reset connection. After set_eof_error(false)
  // the same state is reported by value: -1 from sgetc and 0 from recv.
  EXPECT_EQ(code_of([&] { p.server.sgetc(); }), Kelo::wsa_error::conn_reset);
  p.server.set_eof_error(false);
  EXPECT_EQ(p.server.sgetc(), -1);
  char b;
  EXPECT_EQ(p.server.recv(&b, 1), 0);
}

TEST(Sockets, UngetRightAfterRefillNeedsAReadByte) {
  Pair p;
  p.client.send("ab", 2);
  EXPECT_FALSE(p.server.sungetc('z'));  // the area is empty and at its start
  EXPECT_EQ(p.server.sgetc(), 'a');
  // Reading 'a' freed one place in the area, so one byte can go back, and sread then delivers it
  // ahead of the 'b'.
  EXPECT_TRUE(p.server.sungetc('a'));
  char two[2];
  EXPECT_EQ(p.server.sread(two, 2), 2);
  EXPECT_EQ(std::string(two, 2), "ab");
}

TEST(Sockets, LargeTransferBothWays) {
  Pair p;
  std::string data(300000, '\0');
  // The i / 251 term shifts the pattern, which would otherwise repeat after 256 bytes, so a lost
  // or swapped block is likely to show.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 7 + i / 251);
  // Small pieces so neither side's kernel buffer fills while the other waits.
  std::string got;
  char buf[8192];
  for (size_t at = 0; at < data.size(); at += 50000) {
    p.client.swrite(data.data() + at, 50000);
    p.client.sflush();
    while (got.size() < at + 50000) {
      // Each round of 50000 bytes takes six reads of 8192 and a last one of 848. Asking for a full
      // buffer there would wait for bytes the client has not sent yet.
      int want = int(std::min(sizeof buf, at + 50000 - got.size()));  // sread waits for all it asks
      got.append(buf, size_t(p.server.sread(buf, want)));
    }
  }
  EXPECT_EQ(got, data);
}

TEST(Sockets, TimeoutsAndRefusal) {
  Pair p;
  p.server.set_recv_timeout(30);
  char b;
  EXPECT_EQ(code_of([&] { p.server.recv(&b, 1); }), Kelo::wsa_error::timed_out);
  EXPECT_EQ(code_of([&] { p.listener.accept(30); }), Kelo::wsa_error::timed_out);
  EXPECT_FALSE(p.server.is_readable({0, 10000}));
  EXPECT_TRUE(p.server.is_writable({0, 10000}));
  // A port nobody listens on: the listener's, once it is closed.
  sockinet::saddr at;
  // The address is read while the listener is still open, since a closed socket has none to give.
  p.listener.localaddr(at);
  p.listener.close();
  sockinet c;
  c.create(sock::sock_stream);
  EXPECT_EQ(code_of([&] { c.connect(at, 2000); }), Kelo::wsa_error::conn_refused);
  // Never created, so both the write and the read must report the absent socket.
  sockinet empty;
  EXPECT_EQ(code_of([&] { empty.sputc('a'); }), Kelo::wsa_error::not_socket);
  EXPECT_EQ(code_of([&] { empty.sgetc(); }), Kelo::wsa_error::not_socket);
}

TEST(Sockets, DatagramsWithAddresses) {
  sockinet a, b;
  a.create(sock::sock_dgram);
  b.create(sock::sock_dgram);
  a.bind(sockinet::saddr("127.0.0.1", uint16_t(0)));
  sockinet::saddr to;
  a.localaddr(to);
  b.send(to, "ping", 4);
  sockinet::saddr from;
  char buf[16];
  // A lost datagram then fails the test after two seconds instead of hanging it.
  a.set_recv_timeout(2000);
  EXPECT_EQ(a.recv(from, buf, sizeof buf), 4);
  EXPECT_EQ(std::string(buf, 4), "ping");
  EXPECT_EQ(from.addrstr(), "127.0.0.1");
  sockinet::saddr mine;
  b.localaddr(mine);
  // b was never bound: the system gave it a port at its first send. Only the port is compared,
  // because its local address may still be the wildcard one.
  EXPECT_EQ(from.port(), mine.port());
}

TEST(Sockets, AddressesOptionsAndMessages) {
  sockinet::saddr s(loopback, "8080", "tcp");  // digits: no service lookup
  EXPECT_EQ(s.port(), 8080);
  EXPECT_EQ(s.addrstr(), "127.0.0.1");
  EXPECT_EQ(s.length(), 16);
  EXPECT_EQ(sockinet::saddr().hostname(), "");
  EXPECT_EQ(sockinet::saddr(0xFFFFFFFF, uint16_t(1)).hostname(), "");
  // Octet by octet: 0xC0 is 192, 0xA8 is 168, then 0 and 1.
  EXPECT_EQ(sockinet::ntoa(0xC0A80001), "192.168.0.1");
  EXPECT_EQ(code_of([] { sockinet::saddr("127.0.0.1", "no-such-service-x", "tcp"); }), Kelo::wsa_error::no_data);
  sockinet t;
  t.create(sock::sock_stream);
  t.set_tcpnodelay(true);
  EXPECT_TRUE(t.get_tcpnodelay());
  t.set_reuseaddr(true);
  EXPECT_TRUE(t.get_reuseaddr());
  t.set_dontlinger(false);
  EXPECT_FALSE(t.get_dontlinger());
  // Covers a known code with an operation in front, an empty operation that drops the prefix and
  // its colon, and an unknown code that falls back to its number.
  struct Case {
    const char* op;
    int code;
    std::string text;
  } cases[] = {
      {"connect", 10060, "connect: The operation timed out."},
      {"", 10054, "The connection was closed by the remote host."},
      {"recv", 12345, "recv: error 12345"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(sock_exception(c.op, c.code).what()), c.text);
  char small[8];
  // Eight bytes hold seven characters and the terminator, so the text is cut right after
  // "connect".
  EXPECT_EQ(std::string(sock::get_message("connect", 10060, small, sizeof small)), "connect");
  EXPECT_EQ(sock::get_message("connect", 10060, nullptr, 10), nullptr);
}

}  // namespace

}  // namespace socket_test
