#include "platform/ui/shell_open.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "kernel/foundation/kelo_string.h"

extern char** environ;

namespace Kelo {

namespace {

// Shell-execution results.
constexpr std::intptr_t se_ok = 42, se_file_not_found = 2, se_access_denied = 5, se_no_association = SE_ERR_NOASSOC;

// Starts xdg-open on the target; its process, or -1 when it could not start.
pid_t spawn_xdg_open(const std::string& target) {
  char program[] = "xdg-open";
  std::string arg = target;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  return posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

// Reaps the opener (no zombie stays): whether it opened the target. It
// fails when it finds nothing to open the target with (no browser).
bool opener_succeeded(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool launch_xdg_open(const std::string& target) {
  const pid_t pid = spawn_xdg_open(target);
  return pid > 0 && opener_succeeded(pid);
}

// Watches a running opener from the UI thread's event loop: its pidfd
// turns readable when it ends; `ended` then gets the answer.
class opener_watch : public wxEventLoopSourceHandler {
 public:
  static bool start(pid_t pid, std::function<void(std::intptr_t)>& ended) {
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return false;
    auto* watch = new opener_watch(pid, fd, std::move(ended));
    watch->m_source = wxEventLoopBase::AddSourceForFD(fd, watch, wxEVENT_SOURCE_INPUT | wxEVENT_SOURCE_EXCEPTION);
    if (watch->m_source) return true;
    ended = std::move(watch->m_ended);
    ::close(fd);
    delete watch;
    return false;
  }
  void OnReadWaiting() override { finish(); }
  void OnWriteWaiting() override {}
  void OnExceptionWaiting() override { finish(); }

 private:
  opener_watch(pid_t pid, int fd, std::function<void(std::intptr_t)> ended)
      : m_pid(pid), m_fd(fd), m_ended(std::move(ended)) {}

  void finish() {
    if (m_done) return;
    m_done = true;
    const std::intptr_t answer = opener_succeeded(m_pid) ? se_ok : se_no_association;
    delete m_source;
    ::close(m_fd);
    // The loop may still call this handler in the dispatch under way; the
    // answer (which may show a modal box) comes after it.
    if (!wxTheApp) return;  // the program is ending
    wxTheApp->CallAfter([this, answer] {
      std::function<void(std::intptr_t)> ended = std::move(m_ended);
      delete this;
      ended(answer);
    });
  }

  pid_t m_pid;
  int m_fd;
  std::function<void(std::intptr_t)> m_ended;
  wxEventLoopSource* m_source = nullptr;
  bool m_done = false;
};

shell_launcher& launcher() {
  static shell_launcher l;
  return l;
}

// The local path of a "file:" link: "file:///x", "file://localhost/x" or
// "file:/x", with %XX escapes decoded; empty when it names another host.
std::string file_path(std::string_view url) {
  url.remove_prefix(5);
  if (url.starts_with("//")) {
    url.remove_prefix(2);
    if (url.starts_with("localhost")) url.remove_prefix(9);
    if (!url.starts_with("/")) return {};
  }
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size()) {
      auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1; };
      const int hi = hex(url[i + 1]), lo = hex(url[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(url[i]);
  }
  return out;
}

}  // namespace

shell_launcher set_shell_launcher(shell_launcher l) {
  shell_launcher old = std::move(launcher());
  launcher() = std::move(l);
  return old;
}

namespace {

// The answer for a target no opener may see; 0 for one it may.
std::intptr_t shell_open_refusal(const std::string& url) {
  if (url.empty()) return se_file_not_found;
  if (url.starts_with("file:")) {
    const std::string path = file_path(url);
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) return se_file_not_found;
    // A link from a project or exchange file never starts a program.
    const bool folder = S_ISDIR(st.st_mode);
    const bool plain = S_ISREG(st.st_mode) && !(st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
    if (!folder && !plain) return se_access_denied;
  } else if (!url.starts_with("http:") && !url.starts_with("https:") && !url.starts_with("mailto:")) {
    return se_no_association;
  }
  return 0;
}

}  // namespace

std::intptr_t KeloShellOpen(const char16_t* target) {
  const std::string url = target ? to_utf8(target) : std::string();
  if (const std::intptr_t refused = shell_open_refusal(url)) return refused;
  const bool started = launcher() ? launcher()(url) : launch_xdg_open(url);
  return started ? se_ok : se_no_association;
}

void KeloShellOpenAsync(const char16_t* target, std::function<void(std::intptr_t)> ended) {
  const std::string url = target ? to_utf8(target) : std::string();
  const bool loop_runs = wxTheApp && wxEventLoopBase::GetActive();
  if (shell_open_refusal(url) || launcher() || !loop_runs) return ended(KeloShellOpen(target));
  const pid_t pid = spawn_xdg_open(url);
  if (pid <= 0) return ended(se_no_association);
  if (!opener_watch::start(pid, ended)) ended(opener_succeeded(pid) ? se_ok : se_no_association);
}

}  // namespace Kelo
