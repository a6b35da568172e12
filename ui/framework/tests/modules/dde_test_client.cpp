// A client of the outside-command server, run as a separate process:
//   dde_test_client SOCKET TOPIC COMMAND [--form utf16|nul|odd|empty|big] [--euid N]
// COMMAND is UTF-8 and is sent as UTF-16LE ("nul" adds two NULs, "odd" drops
// the last byte, "empty" sends nothing, "big" sends 2 MiB). With --euid the
// client connects under that user id while keeping file access as root.
// It then asks for the item "result".
// Exit: 0 accepted, 1 refused, 2 no connection, 3 bad use.
#include <sys/fsuid.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/ipc.h>
#include <wx/string.h>

namespace {

// Sends the command as `form` and asks for the answer; the exit code.
int send_command(char** argv, const std::string& form) {
  wxInitializer init;
  if (!init.IsOk()) return 3;
  const wxString command = wxString::FromUTF8(argv[3]);
  std::vector<unsigned char> bytes;
  for (wxUniChar c : command) {
    const unsigned v = c.GetValue();
    bytes.push_back(static_cast<unsigned char>(v & 0xFF));
    bytes.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
  }
  if (form == "nul") bytes.insert(bytes.end(), {0, 0, 0, 0});
  if (form == "odd" && !bytes.empty()) bytes.pop_back();
  if (form == "empty") bytes.clear();
  if (form == "big") bytes.assign(2u << 20, 'a');

  wxClient client;
  std::unique_ptr<wxConnectionBase> conn(
      client.MakeConnection("localhost", wxString::FromUTF8(argv[1]), wxString::FromUTF8(argv[2])));
  if (!conn) return 2;
  bool ok = conn->Execute(bytes.data(), bytes.size(), wxIPC_PRIVATE);
  // The server tells whether a module accepted the command.
  size_t size = 0;
  const void* answer = ok ? conn->Request("result", &size, wxIPC_PRIVATE) : nullptr;
  ok = answer && size >= 1 && *static_cast<const char*>(answer) == '1';
  conn->Disconnect();
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 3;
  std::string form = "utf16";
  long euid = -1;
  for (int i = 4; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--form") form = argv[i + 1];
    else if (opt == "--euid") euid = std::strtol(argv[i + 1], nullptr, 10);
    else return 3;
  }
  if (euid >= 0) {
    // Another effective user for the peer credentials, file access as before.
    if (setresuid(uid_t(-1), uid_t(euid), uid_t(-1)) != 0) return 3;
    setfsuid(0);
  }
  const int code = send_command(argv, form);
  // Root again before the exit: the address sanitizer's leak check cannot
  // inspect a process running as another user and ends it with 1, the code
  // of a refusal.
  if (euid >= 0 && setresuid(uid_t(-1), 0, uid_t(-1)) != 0) return 3;
  return code;
}
