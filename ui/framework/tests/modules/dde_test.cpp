// Outside commands: the text form, execution through the modules, the
// command line, and the server on its private socket with a client in
// another process.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/framework/dde_command.h"
#include "ui/framework/dde_server.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/tests/modules/modules_support.h"
#include "ui/framework/tests/modules/probe_module.h"

namespace dde_test {


using namespace Kelo;
using modules_test::journal;
using modules_test::probe_module;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Tests outside commands at three levels: parsing the text, offering the command to modules
// through the manager, and the full path from a spawned client over a socket. Probe modules note
// their calls in a shared journal and accept or refuse as the test sets them. The socket tests
// share a fixture that serves from a scratch folder and keeps this process's event loop turning
// while the client runs, since the server answers on that loop. The client's exit code carries the
// outcome back.
struct parse_case {
  const char16_t* text;
  bool ok;
  const char16_t* name;
  std::vector<std::u16string> args;
};

// Quotes delimit arguments, so "x,y)]" stays one argument despite its comma and brackets. Empty
// parentheses give no arguments, while a pair of quotes gives one empty argument. A space after a
// comma, an unquoted argument or anything after the closing bracket makes the whole text fail.
// Failing rows have a null name, which is never read because the loop moves on first.
const parse_case kSyntax[] = {
    {u"[open]", true, u"open", {}},
    {u"[]", true, u"", {}},
    {u"[open()]", true, u"open", {}},
    {u"[open(\"a\",\"b\")]", true, u"open", {u"a", u"b"}},
    {u"[open(\"x,y)]\")]", true, u"open", {u"x,y)]"}},
    {u"[open(\"\")]", true, u"open", {u""}},
    {u"[", false, nullptr, {}},
    {u"", false, nullptr, {}},
    {u"[open", false, nullptr, {}},
    {u"open]", false, nullptr, {}},
    {u"[open(\"a\", \"b\")]", false, nullptr, {}},
    {u"[open(\"a\")] ", false, nullptr, {}},
    {u"[open(\"a\")]x", false, nullptr, {}},
    {u"[open(a)]", false, nullptr, {}},
    {u"[open(\"a\"", false, nullptr, {}},
    {u"[open(\"a)]", false, nullptr, {}},
    {u"[open(\"a\",)]", false, nullptr, {}},
    {u"[open()", false, nullptr, {}},
    {u"[open(]", false, nullptr, {}},
};

TEST(DdeCommand, Syntax) {
  for (const parse_case& c : kSyntax) {
    SCOPED_TRACE(to_utf8(c.text));
    dde_command cmd;
    // The length leaves out the terminating NUL, so the empty row passes 0.
    ASSERT_EQ(parse_dde_command(c.text, std::char_traits<char16_t>::length(c.text), cmd), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(cmd.name, c.name);
    // Must be fatal on a mismatch, because the loop below indexes cmd.args by the expected count.
    ASSERT_EQ(cmd.args.size(), c.args.size());
    for (std::size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(cmd.args[i], c.args[i].c_str());
  }
}

TEST(DdeCommand, ExecuteOffersToModulesUntilOneAccepts) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module a(u"a", mgr, j), b(u"b", mgr, j), c(u"c", mgr, j);
  a.answer = false;
  // Trailing NULs from a client are dropped.
  const char16_t text[] = u"[go(\"1\",\"2\")]\0\0";
  // The array holds 13 visible characters, two written NULs and the literal's own terminator, 16
  // in all. Subtracting one passes 15, so the two written NULs reach the manager.
  EXPECT_TRUE(mgr.DdeExecute(text, std::size(text) - 1));
  // a refuses and b accepts, so c is not asked.
  EXPECT_THAT(j.calls, ElementsAre("a.OnDdeExecute", "b.OnDdeExecute"));
  EXPECT_EQ(b.last_command, u"go");
  EXPECT_THAT(b.last_args, ElementsAre(CKeloString(u"1"), CKeloString(u"2")));
  b.answer = c.answer = false;
  // Here every module declines a well-formed command; the next call fails on its missing bracket
  // instead.
  EXPECT_FALSE(mgr.DdeExecute(u"[go]", 4));
  EXPECT_FALSE(mgr.DdeExecute(u"[go", 3));
}

TEST(DdeCommand, CommandLinePrefixIsConsumedOnlyInLowerCase) {
  CKeloModuleMgr mgr;
  journal j;
  probe_module a(u"a", mgr, j);
  std::vector<CKeloString> args{u"-ddeexec:[open(\"f.prj\")]", u"-DDEEXEC:[open]", u"-ddeexec:[bad", u"file"};
  EXPECT_TRUE(mgr.ProcessCommandLine(args));
  // The malformed "-ddeexec:[bad" is removed as well, although no module hears of it and the call
  // still returns true. The upper-case form stays behind as an ordinary argument.
  EXPECT_THAT(args, ElementsAre(CKeloString(u"-DDEEXEC:[open]"), CKeloString(u"file")));
  EXPECT_THAT(j.calls, ElementsAre("a.OnDdeExecute", "a.ProcessCommandLine"));
  EXPECT_EQ(a.last_args.at(0), u"f.prj");
}

// Without a window manager under Xvfb nothing minimises a window, so the
// frame keeps its own state.
struct minimisable_frame : wxFrame {
  minimisable_frame() : wxFrame(nullptr, wxID_ANY, "frame") {}
  bool IsIconized() const override { return iconized; }
  void Iconize(bool iconize) override { iconized = iconize; }
  bool iconized = false;
};

TEST(DdeCommand, AcceptedCommandRestoresAMinimisedFrame) {
  auto* top = new minimisable_frame;
  top->Show();
  CKeloFrameWnd frame;
  frame.Attach(top);
  CKeloModuleMgr mgr(&frame);
  journal j;
  probe_module a(u"a", mgr, j);
  a.answer = false;
  top->Iconize(true);
  EXPECT_FALSE(mgr.DdeExecute(u"[go]", 4));
  // A refused command must leave the window minimised; only acceptance brings it back.
  EXPECT_TRUE(top->IsIconized());
  a.answer = true;
  EXPECT_TRUE(mgr.DdeExecute(u"[go]", 4));
  EXPECT_FALSE(top->IsIconized());
  // The wrapper lives until the test returns, so it lets go of the window before that is
  // destroyed.
  frame.Detach();
  top->Destroy();
}

// The server and a client process.
class DdeServer : public testing::Test {
 protected:
  // Runs the client and the toolkit's loop until it ends; its exit code.
  int run_client(const std::vector<std::string>& extra, const std::string& topic = dde_topic_name) {
    // The client reads its arguments by position: socket, topic, command, then options. The first
    // entry of extra must therefore be the command.
    std::vector<std::string> argv{KELO_DDE_CLIENT, to_utf8(mgr.dde_socket_path()), topic};
    argv.insert(argv.end(), extra.begin(), extra.end());
    std::vector<char*> raw;
    // The pointers are taken only once argv is complete, since growing the vector could move the
    // strings they point into.
    for (auto& s : argv) raw.push_back(s.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return -1;
    int status = 0;
    // Polls instead of blocking in waitpid, because a blocked loop could not answer the client.
    // With at least 1 ms of sleep a round, the client gets ten seconds or more. Negative results
    // (-1 not started, -2 ended by a signal, -3 timed out) cannot be mistaken for the client's own
    // codes 0 to 3.
    for (int i = 0; i < 10000; ++i) {
      const pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
      wxTheApp->ProcessPendingEvents();
      wxYield();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    kill(pid, SIGKILL);
    // Collects the killed child so that no zombie remains.
    waitpid(pid, &status, 0);
    return -3;
  }

  void SetUp() override {
    // Refusal is the starting state, so a test that expects acceptance has to set the answer
    // itself.
    a.answer = false;
    ASSERT_TRUE(mgr.start_dde_server(from_utf8(folder.root())));
  }

  // Members are destroyed in reverse order: the module goes before its manager, and the manager
  // before the folder that holds its socket.
  kelo_test::temp_tree folder;
  CKeloModuleMgr mgr;
  journal j;
  probe_module a{u"a", mgr, j};
};

TEST_F(DdeServer, SocketIsPrivate) {
  struct stat st {};
  // lstat looks at the path itself, so a symbolic link to a socket would not pass.
  ASSERT_EQ(lstat(to_utf8(mgr.dde_socket_path()).c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct exec_case {
  const char* command;
  const char* form;
  bool accepting;
  int exit_code;
};

TEST_F(DdeServer, CommandsOverTheSocket) {
  // Only the third row is refused by the module. In the later rows the module would accept, so
  // their exit code 1 comes from the data sent: a missing bracket, an odd byte count, no bytes, or
  // 2 MiB.
  const exec_case cases[] = {
      {"[open(\"a b\",\"c\")]", "utf16", true, 0},
      {"[open]", "nul", true, 0},
      {"[open]", "utf16", false, 1},
      {"[open", "utf16", true, 1},
      {"[open]", "odd", true, 1},
      {"[open]", "empty", true, 1},
      {"[open]", "big", true, 1},
  };
  for (const exec_case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.form);
    a.answer = c.accepting;
    j.calls.clear();
    EXPECT_EQ(run_client({c.command, "--form", c.form}), c.exit_code);
    if (std::string(c.form) == "utf16" && c.exit_code == 0) {
      EXPECT_THAT(a.last_args, ElementsAre(CKeloString(u"a b"), CKeloString(u"c")));
    }
  }
  // Another topic finds no conversation.
  EXPECT_EQ(run_client({"[open]"}, "other"), 2);
}

TEST_F(DdeServer, ALiveServerIsNotReplacedAndADeadOnesSocketIs) {
  modules_test::log_capture log;
  CKeloModuleMgr second;
  EXPECT_FALSE(second.start_dde_server(from_utf8(folder.root())));
  EXPECT_THAT(log.text(), HasSubstr("Register name service failed"));
  // Exit code 1 and not 2 proves that a connection was made; the refusal is the module's, as set
  // in SetUp.
  EXPECT_EQ(run_client({"[open]"}), 1);  // the first still serves

  // A socket file nobody listens on any more is taken over.
  mgr.stop_dde_server();
  const std::string stale = folder.at(std::string(dde_service_name) + ".dde");
  // Stopping the server removes its socket file, so the bind below finds the path free.
  EXPECT_FALSE(folder.exists(std::string(dde_service_name) + ".dde"));
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, stale.c_str(), sizeof(addr.sun_path) - 1);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
  // Closing a bound socket leaves its file in place, which produces the stale state.
  close(fd);
  EXPECT_TRUE(second.start_dde_server(from_utf8(folder.root())));
}

TEST_F(DdeServer, FoldersOpenToOthersAreRefused) {
  modules_test::log_capture log;
  kelo_test::temp_tree open;
  chmod(open.root().c_str(), 0755);
  CKeloModuleMgr other;
  EXPECT_FALSE(other.start_dde_server(from_utf8(open.root())));
  EXPECT_FALSE(other.start_dde_server(u"/nonexistent-folder"));
  EXPECT_THAT(log.text(), HasSubstr("others may use it"));
  EXPECT_THAT(log.text(), HasSubstr("does not exist"));
  if (geteuid() == 0) {
    // The mode is made private first, so that the owner is the only remaining reason to refuse.
    // Changing the owner needs root.
    chmod(open.root().c_str(), 0700);
    ASSERT_EQ(chown(open.root().c_str(), 65534, 65534), 0);
    EXPECT_FALSE(other.start_dde_server(from_utf8(open.root())));
    EXPECT_THAT(log.text(), HasSubstr("belongs to another user"));
  }
}

TEST_F(DdeServer, APeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch the client's user";
  a.answer = true;
  EXPECT_EQ(run_client({"[open]", "--euid", "65534"}), 1);
  // The module was willing, so an empty journal shows the peer was turned away before any module
  // was asked. The next run differs only in the user id and succeeds.
  EXPECT_THAT(j.calls, testing::IsEmpty());
  EXPECT_EQ(run_client({"[open]"}), 0);
}

}  // namespace

}  // namespace dde_test
