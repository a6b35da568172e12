#pragma once
// The icons the icon dialog offers: the local icon folder scanned for image
// files (a bounded walk), and the web icons mirrored under its "http/"
// folder ordered as the public icon set lists them.
#include <climits>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

#include "kernel/foundation/pathname.h"

namespace std_plugin {

struct icon_entry {
  Kelo::pathname href;
  std::int32_t image = -1;
  std::int32_t order = INT_MAX;
};

// The public icon set in its own order, relative to the icon base address.
inline constexpr int online_icon_count = 176;
extern const char16_t* const online_icon_names[online_icon_count];

// The row of an address in the public icon set; INT_MAX when it is not one
// of its icons (or lies outside the icon base).
std::int32_t OnlineIconOrder(const CKeloString& href);

// The folder as the dialogs keep it: empty, or with '/' separators ending
// in '/'.
Kelo::pathname PrepareIconFolder(const Kelo::pathname& folder);

// Walks the folder and up to eight levels below it, visiting at most
// `max_entries` directory entries (the rest are left out). Each image file
// (png, jpg, jpeg, gif, tif, tiff, ico) goes to `add_image`, which answers
// its image index or -1 to leave it out. Local files keep their path
// relative to the folder as href; files under "http/" get the web address
// they mirror.
std::vector<icon_entry> ScanIconFolder(const Kelo::pathname& folder,
                                       const std::function<std::int32_t(const std::filesystem::path&)>& add_image,
                                       int max_entries = 10000);

// Stable: by order key, equal keys by href without regard to case.
void SortIconEntries(std::vector<icon_entry>& entries);

}  // namespace std_plugin
