// The icon folder scan: mirrored web icons under "http/" get their web
// address and the public set's order, local icons their relative path;
// undecodable and non-image files are left out; the walk keeps to eight
// levels and to the entry limit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "kernel/imaging/image_buffer.h"
#include "plugins/std/std_icon_scan.h"

namespace std_icon_scan_test {

using namespace Kelo;
using namespace std_plugin;

namespace {

const std::string fixture = KELO_STD_TEST_DATA "/icons";

// Decodes as the dialog does; the image index counts the decoded files.
std::vector<icon_entry> scan_decoding(const pathname& folder, int& decoded) {
  decoded = 0;
  return ScanIconFolder(folder, [&](const std::filesystem::path& file) -> std::int32_t {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    image_buffer image;
    if (bytes.empty() || !image.load(bytes.data(), bytes.size(), size2i{32, 32}, 0)) return -1;
    return decoded++;
  });
}

}  // namespace

TEST(IconScan, MirroredIconsComeInTheSetOrderBeforeLocalOnes) {
  int decoded = 0;
  // The folder as configured on Windows: backslashes, no closing separator.
  std::string windows = fixture;
  for (char& c : windows)
    if (c == '/') c = '\\';
  const pathname folder = PrepareIconFolder(pathname(from_utf8(windows)));
  EXPECT_EQ(to_utf8(folder.string()), fixture + "/");
  std::vector<icon_entry> entries = scan_decoding(folder, decoded);
  SortIconEntries(entries);
  struct expected {
    const char* href;
    std::int32_t order;
  } want[] = {
      {"http://maps.google.com/mapfiles/kml/pushpin/red-pushpin.png", 6},
      {"http://maps.google.com/mapfiles/kml/paddle/A.png", 8},
      {"http://example.com/flag.png", INT_MAX},  // mirrored, but not of the public set
      {"local/a.png", INT_MAX},
      {"local/deep/B.PNG", INT_MAX},
  };
  ASSERT_EQ(entries.size(), std::size(want));
  EXPECT_EQ(decoded, 5) << "broken.png and readme.txt are left out";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(to_utf8(entries[i].href.string()), want[i].href) << i;
    EXPECT_EQ(entries[i].order, want[i].order) << i;
    EXPECT_GE(entries[i].image, 0);
  }
  EXPECT_TRUE(ScanIconFolder(pathname(), [](const std::filesystem::path&) { return 0; }).empty());
}

TEST(IconScan, SetOrderTable) {
  struct order_case {
    const char16_t* href;
    std::int32_t order;
  } cases[] = {
      {u"http://maps.google.com/mapfiles/kml/pushpin/ylw-pushpin.png", 0},
      {u"HTTP://MAPS.GOOGLE.COM/mapfiles/kml/PUSHPIN/wht-pushpin.png", 7},
      {u"http://maps.google.com/mapfiles/kml/paddle/stop.png", 84},
      {u"http://maps.google.com/mapfiles/kml/shapes/arrow-reverse.png", 85},
      {u"http://maps.google.com/mapfiles/kml/shapes/track.png", 175},
      {u"http://maps.google.com/mapfiles/kml/shapes/unknown.png", INT_MAX},
      {u"http://example.com/pushpin/ylw-pushpin.png", INT_MAX},
      {u"pushpin/ylw-pushpin.png", INT_MAX},
  };
  for (const order_case& c : cases) EXPECT_EQ(OnlineIconOrder(c.href), c.order) << to_utf8(c.href);
}

TEST(IconScan, WalkKeepsToEightLevelsAndTheEntryLimit) {
  kelo_test::temp_tree dir;
  std::string path;
  for (int level = 0; level <= 9; ++level) {
    dir.file(path + "i" + std::to_string(level) + ".png", "");
    path += "d" + std::to_string(level) + "/";
  }
  std::vector<std::string> found;
  auto accept_all = [&](const std::filesystem::path& file) -> std::int32_t {
    found.push_back(file.filename().string());
    return std::int32_t(found.size() - 1);
  };
  const auto entries = ScanIconFolder(dir.path(), accept_all);
  // The folder's own files and those of eight levels of subfolders.
  ASSERT_EQ(entries.size(), 9u);
  EXPECT_NE(std::find(found.begin(), found.end(), "i8.png"), found.end());
  EXPECT_EQ(std::find(found.begin(), found.end(), "i9.png"), found.end());

  // More entries than the limit: the walk ends at the entry over it.
  kelo_test::temp_tree many;
  for (int i = 0; i < 10050; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d.png", i);
    std::ofstream(many.at(name));
  }
  found.clear();
  const auto cut = ScanIconFolder(many.path(), accept_all);
  EXPECT_EQ(cut.size(), 10000u);
  EXPECT_EQ(found.back(), "09999.png");
}

}  // namespace std_icon_scan_test
