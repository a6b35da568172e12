// Documents read from a web address: a .kml and a .kmz served over HTTP by
// a local server read as from disk, and a missing one fails naming the URL.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/data/url_cache.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kml_document_util.h"
#include "ui/gis/kml/kml_document.h"

namespace document_url_test {


namespace {

using namespace Kelo;
using namespace Kelo::KML;
using namespace kml_doc_test;

// Python's file server on a free loopback port, serving one folder.
class file_server {
 public:
  // Starts the server and learns its port from its first line of output. Any failure on the way
  // leaves m_port at 0, which the test checks before it builds a URL.
  explicit file_server(const std::string& folder) {
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // Port 0 lets the system pick a free port. With -u the line naming that port reaches the pipe
    // at once; buffered, it would stay in the child and the fgets below would block.
    std::vector<std::string> args = {python, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", folder};
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must stay unchanged until the spawn has
    // returned.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);  // its request log
    // A failed spawn sets the pid to -1, so the destructor has nothing to stop.
    if (posix_spawnp(&m_pid, python, &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before reading: while it is open, fgets would
    // never see end of file if the child died without printing.
    close(out[1]);
    // "Serving HTTP on 127.0.0.1 port N (...)"
    if (FILE* f = fdopen(out[0], "r")) {
      char line[256];
      if (std::fgets(line, sizeof line, f)) {
        const std::string s = line;
        const size_t at = s.find(" port ");
        // " port " is six characters long, so at + 6 is the first digit, and atoi stops at the
        // space after the number: "port 8123 (" gives 8123.
        if (at != std::string::npos) m_port = std::atoi(s.c_str() + at + 6);
      }
      std::fclose(f);
    } else {
      close(out[0]);
    }
  }
  // The guard matters because kill with -1 would signal every process it may reach. waitpid then
  // collects the child so that no zombie remains.
  ~file_server() {
    if (m_pid > 0) {
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
    }
  }
  int port() const { return m_port; }
  std::string url(const std::string& name) const { return "http://127.0.0.1:" + std::to_string(m_port) + "/" + name; }

 private:
  pid_t m_pid = -1;
  int m_port = 0;
};

// Names of the root document's direct children, in order; empty when the root is missing or is not
// a Document.
std::vector<std::string> placemark_names(const Kml& kml) {
  std::vector<std::string> names;
  auto* doc = dynamic_cast<const Document*>(kml.feature().get());
  if (!doc) return names;
  for (const auto& child : doc->children) names.push_back(to_utf8(child->name));
  return names;
}

}  // namespace

TEST(KmlDocumentUrl, KmlAndKmzOverHttpReadAsFromDisk) {
  load_texts();
  temp_dir dir;
  urlcache_set_folder(dir.path("cache/"));
  // Declared after dir, so the folder setting is put back before dir goes away, also when an
  // ASSERT leaves the test early.
  kelo_test::at_scope_end default_cache([] { urlcache_set_folder(pathname()); });
  write_file(dir.file("gauges.kml"),
             "<kml><Document><name>web gauges</name><Placemark><name>north</name></Placemark>"
             "<Placemark><name>south</name></Placemark></Document></kml>");
  {
    intrusive_ptr<Kml> local(new Kml);
    ASSERT_TRUE(local->load(dir.path("gauges.kml"), nullptr)) << to_utf8(local->get_error_message());
    // The .kmz is made from the .kml just loaded, so both downloads must give the same names.
    ASSERT_TRUE(local->save(dir.path("gauges.kmz"), nullptr, u"doc.kml"));
  }
  // Being declared after dir, the server is stopped before the folder it serves is destroyed.
  file_server server(dir.str());
  ASSERT_GT(server.port(), 0) << "the file server did not start";

  for (const char* name : {"gauges.kml", "gauges.kmz"}) {
    const std::string url = server.url(name);
    intrusive_ptr<Kml> kml(new Kml);
    // Marked as modified beforehand, so the check below shows that a successful load clears the
    // flag.
    kml->modify(true);
    ASSERT_TRUE(kml->load(pathname(from_utf8(url)), nullptr)) << name << ": " << to_utf8(kml->get_error_message());
    EXPECT_EQ(to_utf8(kml->root_name()), "web gauges") << name;
    EXPECT_EQ(placemark_names(*kml), (std::vector<std::string>{"north", "south"})) << name;
    EXPECT_EQ(to_utf8(kml->filename().string()), url);
    EXPECT_FALSE(kml->is_modified());
  }

  // A missing document: the URL in the message, the document as it was.
  const std::string missing = server.url("missing.kml");
  intrusive_ptr<Kml> kml(new Kml);
  // Here the flag must survive, since a failed load leaves the document's state alone.
  kml->modify(true);
  EXPECT_FALSE(kml->load(pathname(from_utf8(missing)), nullptr));
  EXPECT_NE(to_utf8(kml->get_error_message()).find(missing + " could not be read"), std::string::npos)
      << to_utf8(kml->get_error_message());
  EXPECT_TRUE(kml->is_modified());
  EXPECT_FALSE(kml->feature());
}

}  // namespace document_url_test
