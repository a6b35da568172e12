#pragma once
// The outside-command server: service "Tarvel", topic "system", on a Unix
// socket in a folder only the user may enter ($XDG_RUNTIME_DIR, or a private
// folder of ours). The socket has mode 0600 and a peer of another user is
// refused. A command is sent as an execute transaction whose data is the
// text in UTF-16LE; the manager parses it and offers it to the modules.
#include <memory>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModuleMgr;

inline constexpr char dde_service_name[] = "Tarvel";
inline constexpr char dde_topic_name[] = "system";

class KELOVIEW_API dde_server {
 public:
  explicit dde_server(CKeloModuleMgr& mgr);
  ~dde_server();
  dde_server(const dde_server&) = delete;
  dde_server& operator=(const dde_server&) = delete;

  // False, with the reason in the system log, when it does not serve.
  bool start(const std::string& folder);
  void stop();
  bool serving() const { return bool(m_server); }
  const std::string& socket_path() const { return m_path; }

  // Where the socket goes: $XDG_RUNTIME_DIR, else a private folder made in
  // the temporary folder; empty when none can be made.
  static std::string default_folder();
  // The folder is a real directory of this user that nobody else may use.
  static bool folder_is_private(const std::string& folder, std::string& why);
  // The peer on the socket runs under this user's id.
  static bool peer_is_same_user(int fd);

 private:
  class server;
  CKeloModuleMgr& m_mgr;
  std::unique_ptr<server> m_server;
  std::string m_path;
};

}  // namespace Kelo
