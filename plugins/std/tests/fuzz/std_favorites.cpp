// The favourites read from outside bytes (the user configuration): the list
// never holds two favourites of one name nor a blank name, the initial index
// is inside the list or -1, and what is written back reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "kernel/xml/configuration.h"
#include "plugins/std/tests/fuzz/fuzz_document.h"
#include "plugins/std/std_favorites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Kelo;
  xml::CConfiguration doc;
  if (!std_fuzz::load_document(data, size, doc)) return 0;

  std_plugin::CFavoriteList list;
  list.Load(doc);
  if (list.initial < -1 || list.initial >= int(list.items.size())) std::abort();
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    if (list.items[i].name.IsEmpty() || list.Find(list.items[i].name) != int(i)) std::abort();
  }
  for (std::size_t i = 0; i < 3; ++i) (void)list.MenuEntries(u"others", u"none");
  list.modified = true;
  if (!list.Save(doc)) return 0;
  std_plugin::CFavoriteList again;
  again.Load(doc);
  if (again.items.size() != list.items.size() || again.initial != list.initial) std::abort();
  return 0;
}
