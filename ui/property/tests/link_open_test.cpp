// Links of clickable values are opened through the shell stand-in: web and
// mail links always, "file:" links only for an existing folder or a plain
// file that is not executable.
#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace link_open_test
