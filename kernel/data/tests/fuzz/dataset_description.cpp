// Dataset description files as found on disk or a server: any bytes load or
// fail without harm, and whatever blocks load stay inside their bounds.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "kernel/data/dataset_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Nested files are looked for in an empty folder.
  static const std::string folder = [] {
    char name[] = "/tmp/kelo-fuzz-dataset-XXXXXX";
    return std::string(mkdtemp(name) ? name : "/nonexistent");
  }();
  Kelo::world world;
  world.initialize();
  Kelo::intrusive_ptr<Kelo::dataset_mgr_impl> manager(new Kelo::dataset_mgr_impl(&world));
  if (!manager->start()) std::abort();
  Kelo::data_source_ptr source =
      Kelo::data_source_factory::create(Kelo::pathname(Kelo::from_utf8(folder)), nullptr);
  Kelo::xbuffer bytes;
  bytes.append(data, size);
  manager->load_description_bytes(source, Kelo::pathname(u"dataset.ini"), bytes, nullptr);
  for (int id = 1; id <= manager->dataset_count(); ++id) {
    Kelo::dataset_ptr d = manager->get_dataset(id);
    for (int cat = 0; cat < d->category_count(); ++cat)
      for (int level = 0; level < d->level_count(cat); ++level)
        for (int i = 0; Kelo::metadata_ptr md = d->get_metadata(cat, level, i); ++i) {
          const auto& b = md->bounds();
          if (b.left > b.right || b.top > b.bottom || md->level() != level) std::abort();
          md->exists(b.left, b.top);
          md->exists(int64_t(b.right) - 1, int64_t(b.bottom) - 1);
        }
  }
  return 0;
}
