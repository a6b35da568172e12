#pragma once
// Starts the scripted loopback server (http_test_server.py) for the tests
// and asks it things over a plain socket, independently of the code under test.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace kelo_test {

class loopback_server {
 public:
  // extra: further arguments of the script (--tls CERT KEY).
  explicit loopback_server(std::vector<std::string> extra = {}) {
    std::string script = std::string(KELO_TEST_DATA_DIR) + "/http_test_server.py";
    // The system's interpreter when there is one: a version-manager shim in
    // front of it costs seconds per start.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    std::vector<std::string> args = {python, script, "--lifetime", "300"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (posix_spawnp(&m_pid, python, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    FILE* f = fdopen(out[0], "r");
    if (f && fscanf(f, "PORT %d", &m_port) != 1) m_port = 0;
    if (f) fclose(f);
  }
  ~loopback_server() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  loopback_server(const loopback_server&) = delete;
  loopback_server& operator=(const loopback_server&) = delete;

  int port() const { return m_port; }
  std::string base(const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(m_port);
  }

  // Requests the server counted for a token.
  int count(const std::string& token) const {
    std::string answer = raw_get("/count/" + token);
    size_t body = answer.find("\r\n\r\n");
    return body == std::string::npos ? -1 : std::stoi(answer.substr(body + 4));
  }

 private:
  std::string raw_get(const std::string& path) const {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(uint16_t(m_port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      std::string req = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
      (void)!write(fd, req.data(), req.size());
      char buf[4096];
      ssize_t n;
      while ((n = read(fd, buf, sizeof buf)) > 0) answer.append(buf, size_t(n));
    }
    close(fd);
    return answer;
  }

  pid_t m_pid = -1;
  int m_port = 0;
};

// The bytes the server answers for a token.
inline std::string served_bytes(const std::string& token, size_t n) {
  unsigned seed = 0;
  for (unsigned char c : token) seed += c;
  std::string out(n, '\0');
  for (size_t i = 0; i < n; ++i) out[i] = char((i + seed) & 255);
  return out;
}

}  // namespace kelo_test

namespace kelo_test {
// One plain-HTTP server for a whole test program.
inline loopback_server& shared_server() {
  static loopback_server server;
  return server;
}
}  // namespace kelo_test
