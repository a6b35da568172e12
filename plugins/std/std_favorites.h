#pragma once
// The module's favourites: named camera views of the 3-D map, read from and
// written to the "favorites" section of the user configuration, one of which
// may be the view shown at start-up; and the entries they give the
// favourites menu.
#include <cstdint>
#include <vector>

#include "kernel/data/view_parameters.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/configuration.h"

class wxMenu;

namespace std_plugin {

struct CFavoriteItem {
  Kelo::CKeloViewParameter view;
  CKeloString name;

  CFavoriteItem() { view.EnableIoExtraInfo(true); }
  CFavoriteItem(const Kelo::CKeloViewParameter& v, const CKeloString& n) : view(v), name(n) {
    view.EnableIoExtraInfo(true);
  }
};

// A favourite's name as typed or read, without the blanks around it: the
// ASCII white space and the full-width space.
CKeloString TrimFavoriteName(CKeloString name);

class CFavoriteList {
 public:
  static constexpr int menu_size = 16;

  std::vector<CFavoriteItem> items;
  std::int32_t initial = -1;
  bool modified = false;

  // True when the section existed and was read.
  bool Load(const Kelo::xml::CConfiguration& config);
  // Writes only when modified; true on success or when nothing was due.
  bool Save(Kelo::xml::CConfiguration& config);
  // Exact, case-sensitive comparison; -1 when none.
  int Find(const CKeloString& name) const;
  // Replaces the view of the favourite of that name or appends a new one.
  void Store(const CKeloString& name, const Kelo::CKeloViewParameter& view);
  // Removes a favourite; the initial index follows its favourite.
  void Remove(int index);
  // Exchanges two favourites; the initial index follows its favourite.
  void Swap(int a, int b);

  // One entry of the favourites menu: its text and its command's row
  // offset (0 for "favoriteItem1"), or -1 for the "others" entry.
  struct menu_entry {
    CKeloString text;
    int item;
  };
  // The entries for the list; othersCaption is the text of the entry behind
  // sixteen favourites (ampersands already doubled), noneText the one entry
  // of an empty list.
  std::vector<menu_entry> MenuEntries(const CKeloString& othersCaption, const CKeloString& noneText) const;
};

// The fields the editing dialog shows for a view: altitude above the
// 6,370,000 m sphere in metres, heading and tilt (90 = straight down) in
// whole degrees.
struct favorite_fields {
  unsigned altitude = 0, heading = 0, tilt = 0;
};
favorite_fields shown_fields(const Kelo::CKeloViewParameter& view);
// The view the dialog's fields give; what the dialog does not show takes
// the values of a new view.
Kelo::CKeloViewParameter view_from_fields(const Kelo::latlon& position, const favorite_fields& fields,
                                          const CKeloString& texture, const CKeloString& vector, int demLevel);

// Doubles every "&" so a menu shows it.
CKeloString escape_menu_text(const CKeloString& text);

}  // namespace std_plugin
