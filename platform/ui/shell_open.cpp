#include "platform/ui/shell_open.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "kernel/foundation/kelo_string.h"

extern char** environ;

namespace Kelo {

namespace {

// Shell-execution results.
constexpr std::intptr_t se_ok = 42, se_file_not_found = 2, se_access_denied = 5, se_no_association = SE_ERR_NOASSOC;

bool launch_xdg_open(const std::string& target) {
  char program[] = "xdg-open";
  std::string arg = target;
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  // xdg-open hands the target on and ends; reap it so no zombie stays. It
  // fails when it finds nothing to open the target with (no browser).
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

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

std::intptr_t KeloShellOpen(const char16_t* target) {
  if (!target || !*target) return se_file_not_found;
  const std::string url = to_utf8(target);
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
  const bool started = launcher() ? launcher()(url) : launch_xdg_open(url);
  return started ? se_ok : se_no_association;
}

}  // namespace Kelo
