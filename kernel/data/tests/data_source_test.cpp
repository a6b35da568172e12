// The factory registry's forms and resolution, and reads from a local folder
// and from the loopback server by location.
#include <gtest/gtest.h>

#include <string>

#include "kernel/data/data_source.h"
#include "kernel/data/url_cache.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "loopback_server.h"

namespace data_source_test {

using namespace Kelo;

namespace {
// The length comes from the buffer's size, not from a terminator, so contents with zero bytes
// compare in full.
std::string text_of(const xbuffer& b) { return std::string(reinterpret_cast<const char*>(b.cdata()), b.size()); }
std::string u8(const pathname& p) { return to_utf8(p.c_str()); }
}  // namespace

// Puts one table of location spellings to both factories directly. For the local factory accepts
// and is_valid differ: "tiles/a" is accepted as a local form but is not valid alone, as it needs a
// parent, while "C:tiles" is both.
TEST(DataSourceFactory, Forms) {
  local_data_source_factory local;  // registers itself too; the built-in ones stay first in use
  http_data_source_factory http;
  struct {
    const char16_t* location;
    bool local_accepts, local_valid, http_accepts;
  } cases[] = {
      {u"/data/tiles", true, true, false},
      {u"tiles/a", true, false, false},
      {u"C:tiles", true, true, false},  // drive letter, relative: still self-standing
      {u"C:\\tiles\\", true, true, false},
      {u"1:tiles", false, false, false},  // a digit is no drive letter
      {u"\\\\server\\share\\x", true, true, false},
      {u"http://host/a/", false, false, true},
      {u"https://host/a", false, false, true},
      {u"HTTP://host/a", false, false, false},  // the scheme test is case-sensitive
      {u"gmt:whatever", false, false, false},
      {u"", true, false, false},
  };
  for (const auto& c : cases) {
    pathname p(c.location);
    EXPECT_EQ(local.accepts(p), c.local_accepts) << u8(p);
    EXPECT_EQ(local.is_valid(p), c.local_valid) << u8(p);
    EXPECT_EQ(http.accepts(p), c.http_accepts) << u8(p);
    // One column serves both http checks, because a URL that the factory accepts is complete in
    // itself and never needs a parent.
    EXPECT_EQ(http.is_valid(p), c.http_accepts) << u8(p);
  }
  // When neither factory accepts the text, create gives a null pointer and exists gives false
  // instead of failing in some other way.
  EXPECT_FALSE(data_source_factory::create(pathname(u"HTTP://host/a"), nullptr));
  EXPECT_FALSE(data_source_factory::exists(pathname(u"1:x")));
}

// Follows one parent folder through the create overloads: with a parent, without one, and with a
// path that also carries a file name.
TEST(DataSourceFactory, ResolutionAgainstAParent) {
  kelo_test::temp_tree t;
  t.file("root/sub/a.txt", "alpha");
  data_source_ptr root = data_source_factory::create(t.path("root"), nullptr);
  ASSERT_TRUE(root);
  // The location gains a closing separator, so that a file name can be appended to it directly.
  EXPECT_EQ(u8(root->location()), t.at("root/"));

  // Relative: appended to the parent's base.
  data_source_ptr sub = data_source_factory::create(root, pathname(u"sub"), nullptr);
  ASSERT_TRUE(sub);
  EXPECT_EQ(u8(sub->location()), t.at("root/sub/"));
  // Self-standing locations ignore the parent.
  data_source_ptr web = data_source_factory::create(root, pathname(u"http://h/x"), nullptr);
  ASSERT_TRUE(web);
  EXPECT_EQ(u8(web->location()), "http://h/x/");
  // An absolute path names the same folder as "sub" did above. If it were appended to the parent's
  // base, the two locations would differ.
  data_source_ptr other = data_source_factory::create(root, t.path("root/sub"), nullptr);
  EXPECT_EQ(u8(other->location()), t.at("root/sub/"));

  // Path and name.
  pathname name;
  // This overload splits at the last separator: the source stands for root/sub/ and name receives
  // "a.txt", which is then what read expects.
  data_source_ptr by_path = data_source_factory::create(root, pathname(u"sub/a.txt"), name, nullptr);
  ASSERT_TRUE(by_path);
  EXPECT_EQ(u8(name), "a.txt");
  xbuffer b;
  ASSERT_TRUE(by_path->read(name.c_str(), b, 0, nullptr));
  EXPECT_EQ(text_of(b), "alpha");
  // Without a folder part the whole text becomes the name. The variable name still holds the same
  // text from the call above, and only it is checked here.
  data_source_ptr bare = data_source_factory::create(pathname(u"a.txt"), name, nullptr);
  EXPECT_EQ(u8(name), "a.txt");

  EXPECT_TRUE(data_source_factory::exists(root, pathname(u"sub/a.txt")));
  EXPECT_FALSE(data_source_factory::exists(root, pathname(u"sub/b.txt")));
  // Nothing in this test serves host h, so the expected true does not depend on the file being
  // found.
  EXPECT_TRUE(data_source_factory::exists(root, pathname(u"http://h/anything")));

  // Separators at the end: one is kept, two become one "/".
  data_source_ptr two = data_source_factory::create(pathname(u"http://h/a//"), nullptr);
  EXPECT_EQ(u8(two->location()), "http://h/a/");
  data_source_ptr back = data_source_factory::create(pathname(u"http://h/a\\"), nullptr);
  EXPECT_EQ(u8(back->location()), "http://h/a\\");
  // The literal adds two backslashes to the folder, and the pair becomes a single "/" just as "//"
  // does for a URL.
  data_source_ptr doubled = data_source_factory::create(pathname(from_utf8(t.at("root") + "\\\\")), nullptr);
  EXPECT_EQ(u8(doubled->location()), t.at("root/"));
}

TEST(LocalDataSource, ReadAndWrite) {
  kelo_test::temp_tree t;
  t.dir("d");
  data_source_ptr s = data_source_factory::create(t.path("d"), nullptr);
  xbuffer b;
  b.append("bytes", 5);
  ASSERT_TRUE(s->write(u"f.bin", b));
  xbuffer back;
  // Starts at a value other than zero, so the check below proves that read itself stored 0: a
  // local file has no expiry, even when the cache flag is passed.
  int64_t time = 99;
  ASSERT_TRUE(s->read(u"f.bin", back, data_source_interface::read_use_cache, &time));
  EXPECT_EQ(time, 0);
  EXPECT_EQ(text_of(back), "bytes");
  EXPECT_FALSE(s->read(u"none.bin", back, 0, nullptr));
}

TEST(HttpDataSource, ReadsByLocation) {
  auto& server = kelo_test::shared_server();
  ASSERT_GT(server.port(), 0);
  kelo_test::temp_tree t;
  // An empty cache folder of its own makes sure that the first read has to reach the server.
  urlcache_set_folder(t.path("cache/"));
  // Runs also when an ASSERT leaves the test early. It is declared after t and so is destroyed
  // before it, which moves the cache away before the folder is removed.
  kelo_test::at_scope_end default_cache([] { urlcache_set_folder(pathname()); });
  data_source_ptr s = data_source_factory::create(pathname(from_utf8(server.base() + "/d/src")), nullptr);
  ASSERT_TRUE(s);
  xbuffer b;
  int64_t expiry = 0;
  ASSERT_TRUE(s->read(u"tile.bin", b, data_source_interface::read_use_cache, &expiry));
  EXPECT_EQ(text_of(b), kelo_test::served_bytes("src", 100));
  EXPECT_GT(expiry, 0);
  // The second read must be answered from the cache: it succeeds while the server's count for
  // "src" stays at 1.
  ASSERT_TRUE(s->read(u"tile.bin", b, data_source_interface::read_use_cache, nullptr));
  EXPECT_EQ(server.count("src"), 1);
  // Writing is not offered and sends nothing.
  EXPECT_FALSE(s->write(u"tile.bin", b));
  EXPECT_EQ(server.count("src"), 1);
}

}  // namespace data_source_test
