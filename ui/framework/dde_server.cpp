/*
 * Listens on a Unix socket and passes the text of each command to the module manager. Starting
 * checks the folder, the path length and whatever already lies at the path, then creates the
 * socket, and the server is stored in m_server only when every step has passed. Each conversation
 * has its own connection object, which checks the peer's user id on each execute and result
 * request and remembers the outcome of its last command. The manager creates the server object at
 * the first start and keeps it after a stop.
 */
#include "ui/framework/dde_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <wx/ipc.h>

#include "kernel/foundation/syslog.h"
#include "ui/framework/dde_command.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

namespace {

std::string socket_name() { return std::string(dde_service_name) + ".dde"; }

// One client's conversation. An execute transaction carries no answer on
// this transport, so the client asks for the item "result" afterwards: "1"
// when a module accepted the last command, "0" otherwise.
class connection : public wxConnection {
 public:
  explicit connection(CKeloModuleMgr& mgr) : m_mgr(mgr) {
    // An empty transaction is read into this buffer (the toolkit has none
    // to give for zero bytes).
    GetBufferAtLeast(64);
  }

  bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat format) override {
    (void)topic, (void)format;
    // Cleared before any check, so a refused or malformed command reads back as "0" and not as the
    // outcome of the one before.
    m_accepted = false;
    if (!peer_ok()) return false;
    std::vector<char16_t> text;
    if (!dde_command_text(data, size, text)) return false;
    m_accepted = m_mgr.DdeExecute(text.data(), text.size());
    return m_accepted;
  }

  const void* OnRequest(const wxString& topic, const wxString& item, size_t* size, wxIPCFormat format) override {
    (void)topic, (void)format;
    *size = 0;
    if (item != "result" || !peer_ok()) return nullptr;
    *size = 1;
    // The size of 1 leaves out the terminating zero. String literals have static storage, so the
    // pointer stays valid after the return.
    return m_accepted ? "1" : "0";
  }

 private:
  bool peer_ok() const {
    if (m_sock && dde_server::peer_is_same_user(int(m_sock->GetSocket()))) return true;
    KeloSysLog(syslog_warning, "DDE: a command from another user was refused\n");
    return false;
  }

  CKeloModuleMgr& m_mgr;
  bool m_accepted = false;
};

// True when something answers on the socket: another instance serves.
bool socket_is_live(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The structure is zeroed and its last byte is not written, so the path stays terminated. start
  // has already refused a path that would be cut here.
  std::strncpy(addr.sun_path, path.c_str(), sizeof(addr.sun_path) - 1);
  const bool live = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
  close(fd);
  return live;
}

}  // namespace

class dde_server::server : public wxServer {
 public:
  explicit server(CKeloModuleMgr& mgr) : m_mgr(mgr) {}
  wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
    return topic == dde_topic_name ? new connection(m_mgr) : nullptr;
  }

 private:
  CKeloModuleMgr& m_mgr;
};

dde_server::dde_server(CKeloModuleMgr& mgr) : m_mgr(mgr) {}

dde_server::~dde_server() { stop(); }

std::string dde_server::default_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
  const char* tmp = std::getenv("TMPDIR");
  // The user id keeps the folders of different users apart in a shared temporary folder: id 1000
  // gives /tmp/tarvel-1000 when TMPDIR is unset or empty.
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/tarvel-" + std::to_string(geteuid());
  // An existing folder is checked by the caller; it is never loosened here.
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
  return folder;
}

bool dde_server::folder_is_private(const std::string& folder, std::string& why) {
  struct stat st {};
  // lstat looks at a symbolic link itself, which then fails the directory test below, even if it
  // points to a suitable folder.
  if (folder.empty() || lstat(folder.c_str(), &st) != 0) {
    why = "it does not exist";
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    why = "it is not a directory";
    return false;
  }
  if (st.st_uid != geteuid()) {
    why = "it belongs to another user";
    return false;
  }
  // One bit for group or others is enough to refuse: 0700 passes, while 0750 leaves 050.
  if ((st.st_mode & 077) != 0) {
    why = "others may use it";
    return false;
  }
  return true;
}

bool dde_server::peer_is_same_user(int fd) {
  ucred cred{};
  socklen_t len = sizeof(cred);
  if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof(cred)) return false;
  return cred.uid == geteuid();
}

bool dde_server::start(const std::string& folder) {
  // Must come first: a server still running on the same path would answer the probe below, and a
  // restart would fail with EADDRINUSE. It also means that a failed start leaves nothing serving.
  stop();
  std::string why;
  if (!folder_is_private(folder, why)) {
    KeloSysLog(syslog_error, "DDE server not started: the folder %s is refused (%s)\n", folder.c_str(), why.c_str());
    return false;
  }
  const std::string path = folder + "/" + socket_name();
  // Equal length is refused too, because the terminating zero needs a byte.
  if (path.size() >= sizeof(sockaddr_un{}.sun_path)) {
    KeloSysLog(syslog_error, "DDE server not started: the socket path %s is too long\n", path.c_str());
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      KeloSysLog(syslog_error, "Register name service failed: %d\n", EEXIST);
      return false;
    }
    if (socket_is_live(path)) {
      KeloSysLog(syslog_error, "Register name service failed: %d\n", EADDRINUSE);
      return false;
    }
    // Left by an instance that died: replaced below.
  }
  // Held locally until the mode is set, so an early return destroys it and m_server stays empty.
  auto s = std::make_unique<server>(m_mgr);
  if (!s->Create(wxString::FromUTF8(path.c_str()))) {
    KeloSysLog(syslog_error, "Register name service failed: %d\n", errno);
    return false;
  }
  if (chmod(path.c_str(), 0600) != 0) {
    KeloSysLog(syslog_error, "DDE server not started: the socket %s cannot be made private\n", path.c_str());
    return false;
  }
  m_server = std::move(s);
  m_path = path;
  return true;
}

void dde_server::stop() {
  m_server.reset();
  m_path.clear();
}

bool CKeloModuleMgr::start_dde_server(const CKeloString& folder) {
  if (!m_dde) m_dde = std::make_unique<dde_server>(*this);
  // default_folder may return an empty string, which start refuses through folder_is_private.
  const std::string where = folder.IsEmpty() ? dde_server::default_folder() : to_utf8(folder);
  return m_dde->start(where);
}

void CKeloModuleMgr::stop_dde_server() {
  if (m_dde) m_dde->stop();
}

bool CKeloModuleMgr::dde_serving() const { return m_dde && m_dde->serving(); }

CKeloString CKeloModuleMgr::dde_socket_path() const {
  return m_dde ? from_utf8(m_dde->socket_path()) : CKeloString();
}

}  // namespace Kelo
