// KMZ archives and icons: which entry holds the document, bounded
// extraction, the icon cache keys and sources, and icons kept into a saved
// KMZ under names that stay inside the archive.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/zip_archive.h"
#include "kml_document_util.h"
#include "ui/base/keloview_resources.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_kmz.h"

namespace document_kmz_icons_test {

namespace {

using namespace Kelo;
using namespace Kelo::KML;
using namespace kml_doc_test;

struct zip_item {
  std::string name;
  std::string content;  // a name ending with "/" is a folder
};

xbuffer make_zip(const std::vector<zip_item>& items, int code_page = 65001) {
  xbuffer out;
  CZip zip(code_page);
  EXPECT_TRUE(zip.create(out));
  for (const zip_item& i : items) {
    if (!i.name.empty() && i.name.back() == '/')
      EXPECT_TRUE(zip.add_folder(i.name.c_str(), nullptr));
    else
      EXPECT_TRUE(zip.add(i.name.c_str(), i.content.data(), i.content.size(), nullptr, nullptr));
  }
  EXPECT_TRUE(zip.close());
  return out;
}

std::string kml_named(const std::string& name) {
  return "<kml><Placemark><name>" + name + "</name></Placemark></kml>";
}

std::string png_bytes() {
  xbuffer png;
  EXPECT_TRUE(png.load(keloview_module(), 100u, "PNG"));
  return std::string(reinterpret_cast<const char*>(png.cdata()), png.size());
}

intrusive_ptr<Kml> load_kmz(const xbuffer& bytes) {
  intrusive_ptr<Kml> kml(new Kml);
  kml->load_bytes(bytes, pathname(u"mem.kmz"), nullptr);
  return kml;
}

TEST(KmzRead, FirstKmlEntryInArchiveOrderIsTheDocument) {
  load_texts();
  struct row {
    std::vector<zip_item> items;
    const char* root;  // null: refused as not KML
  } rows[] = {
      {{{"files/", ""}, {"files/Doc.KML", kml_named("inner")}, {"a.kml", kml_named("outer")}}, "inner"},
      {{{".kml", kml_named("dot")}, {"b.kml", kml_named("b")}}, "b"},
      {{{"pin.png", png_bytes()}, {"readme.txt", "x"}}, nullptr},
      {{{"../up.kml", kml_named("up")}}, "up"},  // read into memory only
  };
  for (const row& r : rows) {
    intrusive_ptr<Kml> kml = load_kmz(make_zip(r.items));
    if (r.root) {
      ASSERT_TRUE(kml->feature()) << to_utf8(kml->get_error_message());
      EXPECT_EQ(to_utf8(kml->feature()->name), r.root);
    } else {
      EXPECT_FALSE(kml->feature());
      EXPECT_NE(to_utf8(kml->get_error_message()).find("mem.kmz is not a KML document"), std::string::npos);
    }
  }
}

TEST(KmzRead, NamesWithoutTheUtf8FlagAreInTheContentCodePage) {
  const std::string cp932 = "\x92\x6e\x90\x7d.kml";  // two kanji
  xbuffer bytes = make_zip({{cp932, kml_named("x")}}, 932);
  CUnzip zip;
  ASSERT_TRUE(zip.open(bytes));
  UnzipEntry entry;
  ASSERT_TRUE(kmz_find_document(zip, entry));
  EXPECT_FALSE(entry.utf8_name);
  EXPECT_EQ(kmz_entry_name(entry), u"\u5730\u56f3.kml");
}

// Sets the uncompressed size of every entry, in the local and the central
// headers, to the claim.
void claim_size(xbuffer& zip, uint32_t claim) {
  unsigned char* p = zip.data();
  for (size_t i = 0; i + 46 <= zip.size(); ++i) {
    if (std::memcmp(p + i, "PK\x03\x04", 4) == 0) std::memcpy(p + i + 22, &claim, 4);
    if (std::memcmp(p + i, "PK\x01\x02", 4) == 0) std::memcpy(p + i + 24, &claim, 4);
  }
}

TEST(KmzRead, ExtractionIsBoundedAndDamageReported) {
  load_texts();
  // Four megabytes of blanks pack a thousand to one.
  xbuffer bomb = make_zip({{"doc.kml", "<kml><!--" + std::string(4 << 20, ' ') + "--></kml>"}});
  ASSERT_LT(bomb.size(), 64u << 10);
  xbuffer huge = make_zip({{"doc.kml", kml_named("h")}});
  claim_size(huge, 0xFFFFFF00u);
  for (const xbuffer* bytes : {&bomb, &huge}) {
    intrusive_ptr<Kml> kml = load_kmz(*bytes);
    EXPECT_FALSE(kml->feature());
    const std::string error = to_utf8(kml->get_error_message());
    EXPECT_NE(error.find("mem.kmz: the KML entry could not be extracted"), std::string::npos) << error;
    EXPECT_NE(error.find("doc.kml"), std::string::npos) << error;
  }
  // Archives that do not open say why.
  xbuffer cut = make_zip({{"doc.kml", kml_named("c")}});
  cut.resize(cut.size() / 2);
  xbuffer junk;
  const std::string noise(300, '\x5a');
  junk.append(noise.data(), noise.size());
  const struct {
    const char* edge;
    const xbuffer bytes;
    const char* says;
  } damaged[] = {
      {"cut short", cut, "mem.kmz is not a KMZ archive, or it is cut short"},
      {"junk", junk, "mem.kmz is not a KMZ archive, or it is cut short"},
      {"empty", xbuffer(), "mem.kmz is empty"},
  };
  for (const auto& d : damaged) {
    intrusive_ptr<Kml> kml = load_kmz(d.bytes);
    const std::string error = to_utf8(kml->get_error_message());
    EXPECT_NE(error.find(d.says), std::string::npos) << d.edge << ": " << error;
  }
}

// The icon folder for one test.
class scoped_icon_folder {
 public:
  explicit scoped_icon_folder(const pathname& folder) { Kml::set_icon_folder(folder); }
  ~scoped_icon_folder() { Kml::set_icon_folder(pathname()); }
};

TEST(KmlIcons, IconFolderGainsOneSeparator) {
  struct row {
    const char16_t* in;
    const char16_t* out;
  } rows[] = {{u"/data/icons", u"/data/icons/"}, {u"/data/icons/", u"/data/icons/"}, {u"", u""}};
  for (const row& r : rows) {
    scoped_icon_folder folder{pathname(r.in)};
    EXPECT_EQ(std::u16string(Kml::icon_folder().c_str()), std::u16string(r.out));
  }
}

TEST(KmlIcons, CacheKeysDropLeadingDotSeparatorPairs) {
  struct row {
    const char16_t* href;
    const char16_t* key;
  } rows[] = {{u"./pin.png", u"pin.png"}, {u".\\pin.png", u"pin.png"}, {u"././a/b.png", u"a/b.png"},
              {u"../pin.png", u"../pin.png"}, {u"./", u""}, {u"", u""}, {u"pin.png", u"pin.png"}};
  for (const row& r : rows) EXPECT_EQ(icon_cache_key(CKeloString(r.href)), r.key) << to_utf8(r.href);
}

TEST(KmlIcons, SourcesAndWhatTheCacheKeeps) {
  temp_dir dir;
  const std::string png = png_bytes();
  std::filesystem::create_directories(dir.file("doc"));
  std::filesystem::create_directories(dir.file("icons/http/host"));
  write_file(dir.file("doc/pin.png"), png);
  write_file(dir.file("icons/only_here.png"), png);
  write_file(dir.file("icons/http/host/p.png"), png);
  scoped_icon_folder folder{dir.path("icons")};

  CImageCache cache;
  KmlDocumentImageLoader loader(dir.path("doc/a.kml"), cache);
  // The built-in icon keeps no bytes.
  EXPECT_FALSE(loader.get(CKeloString(), true).empty());
  ASSERT_TRUE(cache.find(CKeloString()));
  EXPECT_TRUE(cache.find(CKeloString())->raw.empty());
  // Both spellings share one entry that keeps the file's bytes.
  EXPECT_FALSE(loader.get(u"./pin.png", true).empty());
  EXPECT_FALSE(loader.get(u".\\pin.png", true).empty());
  ASSERT_TRUE(cache.find(u"pin.png"));
  EXPECT_EQ(cache.find(u"pin.png")->raw.size(), png.size());
  // Beside the document first, then the icon folder.
  EXPECT_FALSE(loader.get(u"only_here.png", true).empty());
  EXPECT_EQ(cache.find(u"only_here.png")->raw.size(), png.size());
  // Web icons come from the mirror without their bytes.
  EXPECT_FALSE(loader.get(u"https://host/p.png", true).empty());
  ASSERT_TRUE(cache.find(u"https://host/p.png"));
  EXPECT_TRUE(cache.find(u"https://host/p.png")->raw.empty());
  const size_t entries = cache.size();
  EXPECT_TRUE(loader.get(u"./", true).empty());
  EXPECT_EQ(cache.size(), entries);
  // A failure is stored empty and tried again.
  EXPECT_TRUE(loader.get(u"late.png", true).empty());
  ASSERT_TRUE(cache.find(u"late.png"));
  write_file(dir.file("doc/late.png"), png);
  EXPECT_FALSE(loader.get(u"late.png", true).empty());
  // A query without storing leaves the cache alone.
  EXPECT_FALSE(loader.get(u"./only_here.png", false).empty());
  intrusive_ptr<Kml> kml(new Kml);
  EXPECT_TRUE(kml->load_image(u"missing.png").empty());
  EXPECT_EQ(kml->icon_cache().size(), 0u);
}

TEST(KmlIcons, ArchiveLookupIgnoresCaseAndKeepsBothKeys) {
  temp_dir dir;
  const std::string png = png_bytes();
  xbuffer bytes = make_zip({{"doc.kml", kml_named("k")}, {"Images/Pin.png", png}});
  ASSERT_TRUE(bytes.save(dir.path("a.kmz")));
  CImageCache cache;
  KmlDocumentImageLoader loader(dir.path("a.kmz"), cache);
  EXPECT_FALSE(loader.get(u"images/pin.png", true).empty());
  EXPECT_FALSE(loader.get(u"Images/Pin.png", true).empty());
  // Found through the cache under its key, though the archive has no "./Images/Pin.png".
  EXPECT_FALSE(loader.get(u"./Images/Pin.png", true).empty());
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.find(u"images/pin.png")->raw.size(), png.size());
}

std::atomic<int> g_fetches{0};
bool unreachable_host(const char16_t*, xbuffer&, DownloadDetail*, void*, bool, bool) {
  ++g_fetches;
  return false;
}

int64_t g_icon_clock_ms = 0;
int64_t icon_test_clock() { return g_icon_clock_ms; }

TEST(KmlIcons, AFailedWebIconIsFetchedOnceAMinute) {
  // Many placemarks sharing one icon on a host that does not answer: each
  // fetch would wait for its time-out, so a pass asks only once, and the
  // passes of the next minute (drawing goes on while the view moves) do not
  // ask at all; after it the host may have come back.
  set_icon_fetch_clock(icon_test_clock);
  kelo_test::at_scope_end system_clock([] { set_icon_fetch_clock(nullptr); });
  g_icon_clock_ms = 1000;
  temp_dir dir;
  std::string marks;
  for (int i = 0; i < 40; ++i)
    marks += "<Placemark><Style><IconStyle><Icon><href>http://host/p.png</href></Icon></IconStyle></Style>"
             "<Point><coordinates>1,2</coordinates></Point></Placemark>";
  write_file(dir.file("a.kml"), "<kml><Document>" + marks + "</Document></kml>");
  intrusive_ptr<Kml> kml(new Kml);
  ASSERT_TRUE(kml->load(dir.path("a.kml"), nullptr));
  const http_loader previous = set_http_loader(unreachable_host);
  kelo_test::at_scope_end real_fetcher([previous] { set_http_loader(previous); });
  g_fetches = 0;
  kml->create_shape({});
  EXPECT_EQ(g_fetches, 1);
  EXPECT_EQ(kml->compound().icons().size(), 40u);  // each falls back to the default icon
  g_icon_clock_ms += 60 * 1000 - 1;  // a minute less a millisecond
  kml->create_shape({});
  EXPECT_EQ(g_fetches, 1);
  // Another document asking for the same icon within the minute waits neither.
  intrusive_ptr<Kml> other(new Kml);
  ASSERT_TRUE(other->load(dir.path("a.kml"), nullptr));
  other->create_shape({});
  EXPECT_EQ(g_fetches, 1);
  g_icon_clock_ms += 1;
  kml->create_shape({});
  EXPECT_EQ(g_fetches, 2);
}

TEST(KmlIcons, KeptIconsGoIntoTheSavedKmzInsideTheArchive) {
  temp_dir dir;
  const std::string png = png_bytes();
  std::filesystem::create_directories(dir.file("data/doc"));
  write_file(dir.file("data/doc/pin.png"), png);
  write_file(dir.file("data/up.png"), png);
  std::filesystem::create_directories(dir.file("icons/http/host"));
  write_file(dir.file("icons/http/host/x.png"), png);
  scoped_icon_folder folder{dir.path("icons")};
  const std::string point = "<Point><coordinates>1,2</coordinates></Point>";
  auto mark = [&](const std::string& href) {
    return "<Placemark><Style><IconStyle><Icon><href>" + href + "</href></Icon></IconStyle></Style>" + point +
           "</Placemark>";
  };
  write_file(dir.file("data/doc/a.kml"), "<kml><Document>" + mark("./pin.png") + mark("../up.png") +
                                             mark("http://host/x.png") + mark("") + "</Document></kml>");
  intrusive_ptr<Kml> kml(new Kml);
  ASSERT_TRUE(kml->load(dir.path("data/doc/a.kml"), nullptr));
  kml->create_shape({});
  EXPECT_EQ(kml->compound().icons().size(), 4u);
  ASSERT_TRUE(kml->save(dir.path("out.kmz"), nullptr, u"doc.kml")) << to_utf8(kml->get_error_message());

  // The document first, then the kept icons in href order; the icon whose
  // href climbs out goes under files/ and the written href follows it.
  const std::string listing = run("unzip -Z1 " + dir.file("out.kmz"));
  EXPECT_EQ(listing, "doc.kml\nfiles/up.png\npin.png\n");
  run("unzip -tq " + dir.file("out.kmz"));
  // Every entry dated when it was written (within a day: the zone is the
  // reader's).
  EXPECT_EQ(run("/usr/bin/python3 -c \"import zipfile,sys,time; print([abs(time.mktime(i.date_time+(0,0,-1))"
                "-time.time())<86400 for i in zipfile.ZipFile(sys.argv[1]).infolist()])\" " +
                dir.file("out.kmz")),
            "[True, True, True]\n");
  const std::string text = run("unzip -p " + dir.file("out.kmz") + " doc.kml");
  EXPECT_NE(text.find("<href>files/up.png</href>"), std::string::npos);
  EXPECT_NE(text.find("<href>./pin.png</href>"), std::string::npos);
  EXPECT_EQ(text.find("../up.png"), std::string::npos);

  intrusive_ptr<Kml> back(new Kml);
  ASSERT_TRUE(back->load(dir.path("out.kmz"), nullptr));
  EXPECT_FALSE(back->load_image(u"files/up.png").empty());
  EXPECT_FALSE(back->load_image(u"pin.png").empty());
  // The loaded document's own file is unchanged.
  EXPECT_NE(slurp(dir.file("data/doc/a.kml")).find("../up.png"), std::string::npos);
}

}  // namespace

}  // namespace document_kmz_icons_test
