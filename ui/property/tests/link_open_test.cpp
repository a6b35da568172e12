// Links of clickable values are opened through the shell stand-in: web and
// mail links always, "file:" links only for an existing folder or a plain
// file that is not executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "platform/ui/shell_open.h"

namespace link_open_test {

using namespace Kelo;

TEST(LinkOpen, OnlyHarmlessTargetsReachTheLauncher) {
  kelo_test::temp_tree t;
  t.dir("folder");
  t.file("notes.txt", "x");
  t.file("run.sh", "#!/bin/sh\n");
  chmod(t.at("run.sh").c_str(), 0755);
  std::vector<std::string> opened;
  const shell_launcher old = set_shell_launcher([&](const std::string& s) {
    opened.push_back(s);
    return true;
  });
  const std::string root = "file://" + t.root();
  struct row {
    std::string target;
    bool ok;
  } rows[] = {{"https://example.org/a?b=c", true},
              {"http://example.org", true},
              {"mailto:someone@example.org", true},
              {"ftp://example.org/x", false},
              {"javascript:alert(1)", false},
              {root + "/folder", true},
              {root + "/notes.txt", true},
              {"file:" + t.root() + "/notes.txt", true},
              {root + "/run.sh", false},
              {root + "/missing.txt", false},
              {"file://otherhost/share/x", false},
              {"", false}};
  for (const row& r : rows) {
    const std::intptr_t result = KeloShellOpen(from_utf8(r.target).GetString());
    EXPECT_EQ(result > 32, r.ok) << r.target;
    EXPECT_EQ(KeloSEErrorMessage(result).IsEmpty(), r.ok) << r.target;
  }
  const std::vector<std::string> expected = {"https://example.org/a?b=c", "http://example.org",
                                             "mailto:someone@example.org", root + "/folder", root + "/notes.txt",
                                             "file:" + t.root() + "/notes.txt"};
  EXPECT_EQ(opened, expected);
  // A launcher that cannot start answers a failure.
  set_shell_launcher([](const std::string&) { return false; });
  EXPECT_LE(KeloShellOpen(u"https://example.org"), 32);
  set_shell_launcher(old);
}

// The desktop's opener itself, stood in for by scripts on the path: one
// that fails as xdg-open does when it finds no browser (status 3), one that
// opens, and none at all.
TEST(LinkOpen, NoBrowserIsNoProgramForTheLink) {
  kelo_test::temp_tree t;
  const char* old_path = std::getenv("PATH");
  const std::string saved = old_path ? old_path : "";
  const shell_launcher old = set_shell_launcher(nullptr);
  struct row {
    const char* script;  // the opener's body; null: no opener on the path
    bool ok;
  } rows[] = {{"exit 3", false}, {"exit 4", false}, {"echo \"$1\" > \"$(dirname \"$0\")/opened\"", true},
              {nullptr, false}};
  for (const row& r : rows) {
    const std::string bin = t.at("bin" + std::to_string(&r - rows));
    t.dir("bin" + std::to_string(&r - rows));
    if (r.script) {
      t.file("bin" + std::to_string(&r - rows) + "/xdg-open", std::string("#!/bin/sh\n") + r.script + "\n");
      chmod((bin + "/xdg-open").c_str(), 0755);
    }
    // The scripts take their tools from /bin; with no script, no opener at
    // all (the desktop's own may be installed there).
    setenv("PATH", (r.script ? bin + ":/bin" : bin).c_str(), 1);
    const std::intptr_t result = KeloShellOpen(u"https://example.org/map#5/35/139");
    EXPECT_EQ(result > 32, r.ok) << (r.script ? r.script : "(none)");
    if (!r.ok) {
      EXPECT_EQ(result, SE_ERR_NOASSOC) << (r.script ? r.script : "(none)");
    }
    // Without a running event loop the answer comes at once, the same.
    std::intptr_t answered = 0;
    KeloShellOpenAsync(u"https://example.org/map#5/35/139", [&answered](std::intptr_t a) { answered = a; });
    EXPECT_EQ(answered, result) << (r.script ? r.script : "(none)");
  }
  EXPECT_EQ(t.read("bin2/opened"), "https://example.org/map#5/35/139\n");
  setenv("PATH", saved.c_str(), 1);
  set_shell_launcher(old);
}

}  // namespace link_open_test
