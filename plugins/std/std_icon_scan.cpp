/*
 * Collects the image files below a folder as icon entries and puts them in display order.
 * PrepareIconFolder brings the folder's text into one form, ScanIconFolder walks the tree through
 * a walker, and SortIconEntries orders the result. The caller's add_image callback turns each file
 * into an image number and can refuse it. Files under an "http" subfolder stand for online icons:
 * their path is turned back into a web reference, whose rank comes from the table of known names.
 * The walk is bounded both in depth and in the number of directory entries visited.
 */
#include "plugins/std/std_icon_scan.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <system_error>

#include "ui/gis/kml/kml_icon_base.h"

namespace std_plugin {

using namespace Kelo;
namespace fs = std::filesystem;

// The position in this table is the sort rank, so moving a name changes the order of the icons.
// The names are relative to the icon base address. The table must hold exactly online_icon_count
// names: with fewer, the remaining pointers would be null and OnlineIconOrder would compare
// against them.
const char16_t* const online_icon_names[online_icon_count] = {
    u"pushpin/ylw-pushpin.png",
    u"pushpin/blue-pushpin.png",
    u"pushpin/grn-pushpin.png",
    u"pushpin/ltblu-pushpin.png",
    u"pushpin/pink-pushpin.png",
    u"pushpin/purple-pushpin.png",
    u"pushpin/red-pushpin.png",
    u"pushpin/wht-pushpin.png",
    u"paddle/A.png",
    u"paddle/B.png",
    u"paddle/C.png",
    u"paddle/D.png",
    u"paddle/E.png",
    u"paddle/F.png",
    u"paddle/G.png",
    u"paddle/H.png",
    u"paddle/I.png",
    u"paddle/J.png",
    u"paddle/K.png",
    u"paddle/L.png",
    u"paddle/M.png",
    u"paddle/N.png",
    u"paddle/O.png",
    u"paddle/P.png",
    u"paddle/Q.png",
    u"paddle/R.png",
    u"paddle/S.png",
    u"paddle/T.png",
    u"paddle/U.png",
    u"paddle/V.png",
    u"paddle/W.png",
    u"paddle/X.png",
    u"paddle/Y.png",
    u"paddle/Z.png",
    u"paddle/1.png",
    u"paddle/2.png",
    u"paddle/3.png",
    u"paddle/4.png",
    u"paddle/5.png",
    u"paddle/6.png",
    u"paddle/7.png",
    u"paddle/8.png",
    u"paddle/9.png",
    u"paddle/10.png",
    u"paddle/blu-blank.png",
    u"paddle/blu-diamond.png",
    u"paddle/blu-circle.png",
    u"paddle/blu-square.png",
    u"paddle/blu-stars.png",
    u"paddle/grn-blank.png",
    u"paddle/grn-diamond.png",
    u"paddle/grn-circle.png",
    u"paddle/grn-square.png",
    u"paddle/grn-stars.png",
    u"paddle/ltblu-blank.png",
    u"paddle/ltblu-diamond.png",
    u"paddle/ltblu-circle.png",
    u"paddle/ltblu-square.png",
    u"paddle/ltblu-stars.png",
    u"paddle/pink-blank.png",
    u"paddle/pink-diamond.png",
    u"paddle/pink-circle.png",
    u"paddle/pink-square.png",
    u"paddle/pink-stars.png",
    u"paddle/ylw-blank.png",
    u"paddle/ylw-diamond.png",
    u"paddle/ylw-circle.png",
    u"paddle/ylw-square.png",
    u"paddle/ylw-stars.png",
    u"paddle/wht-blank.png",
    u"paddle/wht-diamond.png",
    u"paddle/wht-circle.png",
    u"paddle/wht-square.png",
    u"paddle/wht-stars.png",
    u"paddle/red-diamond.png",
    u"paddle/red-circle.png",
    u"paddle/red-square.png",
    u"paddle/red-stars.png",
    u"paddle/purple-diamond.png",
    u"paddle/purple-circle.png",
    u"paddle/purple-square.png",
    u"paddle/purple-stars.png",
    u"paddle/go.png",
    u"paddle/pause.png",
    u"paddle/stop.png",
    u"shapes/arrow-reverse.png",
    u"shapes/arrow.png",
    u"shapes/donut.png",
    u"shapes/forbidden.png",
    u"shapes/info-i.png",
    u"shapes/polygon.png",
    u"shapes/open-diamond.png",
    u"shapes/square.png",
    u"shapes/star.png",
    u"shapes/target.png",
    u"shapes/triangle.png",
    u"shapes/cross-hairs.png",
    u"shapes/placemark_square.png",
    u"shapes/placemark_circle.png",
    u"shapes/shaded_dot.png",
    u"shapes/dining.png",
    u"shapes/coffee.png",
    u"shapes/bars.png",
    u"shapes/snack_bar.png",
    u"shapes/man.png",
    u"shapes/woman.png",
    u"shapes/wheel_chair_accessible.png",
    u"shapes/parking_lot.png",
    u"shapes/cabs.png",
    u"shapes/bus.png",
    u"shapes/truck.png",
    u"shapes/rail.png",
    u"shapes/airports.png",
    u"shapes/ferry.png",
    u"shapes/heliport.png",
    u"shapes/subway.png",
    u"shapes/tram.png",
    u"shapes/info.png",
    u"shapes/info_circle.png",
    u"shapes/flag.png",
    u"shapes/rainy.png",
    u"shapes/water.png",
    u"shapes/snowflake_simple.png",
    u"shapes/marina.png",
    u"shapes/fishing.png",
    u"shapes/sailing.png",
    u"shapes/swimming.png",
    u"shapes/ski.png",
    u"shapes/parks.png",
    u"shapes/campfire.png",
    u"shapes/picnic.png",
    u"shapes/campground.png",
    u"shapes/ranger_station.png",
    u"shapes/toilets.png",
    u"shapes/poi.png",
    u"shapes/hiker.png",
    u"shapes/cycling.png",
    u"shapes/motorcycling.png",
    u"shapes/horsebackriding.png",
    u"shapes/play.png",
    u"shapes/golf.png",
    u"shapes/trail.png",
    u"shapes/shopping.png",
    u"shapes/movies.png",
    u"shapes/convenience.png",
    u"shapes/grocery.png",
    u"shapes/arts.png",
    u"shapes/homegardenbusiness.png",
    u"shapes/electronics.png",
    u"shapes/mechanic.png",
    u"shapes/gas_stations.png",
    u"shapes/realestate.png",
    u"shapes/salon.png",
    u"shapes/dollar.png",
    u"shapes/euro.png",
    u"shapes/yen.png",
    u"shapes/firedept.png",
    u"shapes/hospitals.png",
    u"shapes/lodging.png",
    u"shapes/phone.png",
    u"shapes/caution.png",
    u"shapes/earthquake.png",
    u"shapes/falling_rocks.png",
    u"shapes/post_office.png",
    u"shapes/police.png",
    u"shapes/sunny.png",
    u"shapes/partly_cloudy.png",
    u"shapes/volcano.png",
    u"shapes/camera.png",
    u"shapes/webcam.png",
    u"shapes/church.png",
    u"shapes/mountains.png",
    u"shapes/pharmacy_rx.png",
    u"shapes/schools.png",
    u"shapes/thunderstorm.png",
    u"shapes/track.png"};

namespace {

// The folder's subfolders are walked with seven more levels below them:
// files down to eight levels below the folder are found.
constexpr int folder_depth = 8;

// Only the file name's letters are lowered, so new suffixes must be written in lower case.
// "Photo.JPG" passes; a file named just ".png" does not, as something must precede the suffix. The
// cast to unsigned char is needed because tolower is undefined for the negative values that
// non-ASCII bytes can have.
bool is_image_name(const std::string& name) {
  static constexpr std::array<const char*, 7> suffixes = {".png", ".jpg", ".jpeg", ".gif", ".tif", ".tiff", ".ico"};
  for (const char* s : suffixes) {
    const std::size_t n = std::char_traits<char>::length(s);
    if (name.size() > n &&
        std::equal(name.end() - std::ptrdiff_t(n), name.end(), s,
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }))
      return true;
  }
  return false;
}

// An empty head matches every text, which OnlineIconOrder has to rule out for itself.
bool starts_no_case(const CKeloString& text, const CKeloString& head) {
  return text.GetLength() >= head.GetLength() && text.Left(head.GetLength()).CompareNoCase(head) == 0;
}

// The state of one scan, shared by all levels of the recursion. It holds the callback by
// reference, so it must not outlive the call that supplied it. The members are filled by position
// in ScanIconFolder, so their order matters.
struct walker {
  const std::function<std::int32_t(const fs::path&)>& add_image;
  const fs::path root;
  const int max_entries;
  std::vector<icon_entry> entries;
  int visited = 0;
  bool stopped = false;

  // Directory entries in name order, so the cut at the entry limit does not
  // depend on the file system's listing order.
  static std::vector<fs::directory_entry> list(const fs::path& dir) {
    // Errors are not reported: a folder that cannot be opened gives an empty list, and one that
    // fails midway gives the entries read so far. The whole folder is read before any subfolder is
    // entered, so no directory stays open during the recursion.
    std::vector<fs::directory_entry> out;
    std::error_code ec;
    fs::directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) out.push_back(*it);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.path() < b.path(); });
    return out;
  }

  void scan(const fs::path& dir, int depth) {
    for (const fs::directory_entry& e : list(dir)) {
      if (stopped) return;
      // Folders and files that are no images count too. With a limit of 100 the 101st entry is not
      // processed, and stopped then ends the loops of all the enclosing levels.
      if (++visited > max_entries) {
        stopped = true;
        return;
      }
      std::error_code ec;
      // Links to folders are not followed: a loop would only end at the limit.
      if (e.is_directory(ec) && !e.is_symlink(ec)) {
        // At depth 0 a subfolder has been counted but is not entered.
        if (depth > 0) scan(e.path(), depth - 1);
        continue;
      }
      // is_regular_file follows links, so a link to an image file is accepted, while a link to a
      // folder comes this far and is dropped here.
      if (!e.is_regular_file(ec) || !is_image_name(e.path().filename().string())) continue;
      add(e.path());
    }
  }

  void add(const fs::path& file) {
    const std::int32_t image = add_image(file);
    // A negative number from the callback means that it has no image for the file, which then gets
    // no entry.
    if (image < 0) return;
    // generic_string gives forward slashes on every platform, which the "http/" test below depends
    // on.
    CKeloString rel = from_utf8(file.lexically_relative(root).generic_string());
    icon_entry entry;
    entry.image = image;
    if (!starts_no_case(rel, u"http/")) {
      entry.href = pathname(rel);
    } else {
      // Mid(5) cuts the five characters of "http/", and the scheme is put in their place:
      // "http/host/a.png" becomes the scheme followed by "host/a.png". Only these entries have
      // their rank looked up; others keep the default of icon_entry.
      const CKeloString href = CKeloString(u"http://") + rel.Mid(5);
      entry.href = pathname(href);
      entry.order = OnlineIconOrder(href);
    }
    entries.push_back(std::move(entry));
  }
};

}  // namespace

std::int32_t OnlineIconOrder(const CKeloString& href) {
  const CKeloString base = KML::icon_base_url();
  // Without the first test an empty base would match any reference. INT_MAX ranks an unknown icon
  // behind all those in the table.
  if (base.IsEmpty() || !starts_no_case(href, base)) return INT_MAX;
  // The table's names have no leading slash, so the base must end in one for a match. The base
  // followed by "paddle/A.png" gives 8, after the eight pushpins.
  const CKeloString rest = href.Mid(base.GetLength());
  for (int i = 0; i < online_icon_count; ++i)
    if (rest.CompareNoCase(online_icon_names[i]) == 0) return i;
  return INT_MAX;
}

pathname PrepareIconFolder(const pathname& folder) {
  // An empty folder must leave here, since the last character is read below. For other input,
  // "C:\icons" becomes "C:/icons/".
  if (folder.empty()) return folder;
  CKeloString text = folder.string();
  text.Replace(u'\\', u'/');
  if (text[text.GetLength() - 1] != u'/') text += u'/';
  return pathname(text);
}

std::vector<icon_entry> ScanIconFolder(const pathname& folder,
                                       const std::function<std::int32_t(const fs::path&)>& add_image,
                                       int max_entries) {
  if (folder.empty()) return {};
  fs::path root = fs::path(to_utf8(folder.string())).lexically_normal();
  // A trailing slash survives lexically_normal and leaves the path without a file name. Taking the
  // parent turns "icons/" into "icons", so the root has the same elements as the start of the
  // paths found below it.
  if (!root.has_filename()) root = root.parent_path();
  walker w{add_image, root, max_entries, {}, 0, false};
  w.scan(root, folder_depth);
  // The move has to be spelled out: entries is a member of w, not a local variable, and would
  // otherwise be copied.
  return std::move(w.entries);
}

// Sorts by rank first and then by reference without regard to case. As the sort is stable,
// references that differ only in case keep the order in which the scan found them.
void SortIconEntries(std::vector<icon_entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const icon_entry& a, const icon_entry& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.href.string().CompareNoCase(b.href.string()) < 0;
  });
}

}  // namespace std_plugin
