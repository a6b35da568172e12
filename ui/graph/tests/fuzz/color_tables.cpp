// A colour-table configuration read from outside bytes: the table list
// (whose image files are looked for in a folder holding one good table and
// one broken file) and a table's use read from the root's attributes. It
// must neither crash nor hang; every table kept has a 24-bit image one row
// high and its mirror, and the use saved reads back to the same use.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kernel/foundation/syslog.h"
#include "kernel/xml/configuration.h"
#include "ui/graph/color_table_conf.h"

using namespace Kelo;

namespace {

// A 3 x 1 24-bit BMP.
const unsigned char good_bmp[] = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 1, 0,
                                  0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0};

pathname image_folder() {
  static const std::string folder = [] {
    const std::string dir = "/tmp/color_tables_fuzz_" + std::to_string(::getpid());
    std::filesystem::create_directories(dir);
    if (FILE* f = std::fopen((dir + "/good.bmp").c_str(), "wb")) {
      std::fwrite(good_bmp, 1, sizeof good_bmp, f);
      std::fclose(f);
    }
    if (FILE* f = std::fopen((dir + "/bad.bmp").c_str(), "wb")) {
      std::fwrite("BM", 1, 2, f);
      std::fclose(f);
    }
    return dir;
  }();
  return pathname(from_utf8(folder.c_str()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (KeloGetSysLog().set_disable_output(true), true);
  (void)quiet;
  xbuffer bytes;
  bytes.append(data, size);
  xml::CConfiguration config;
  xml::LoadErrorInfo error;
  if (!config.loadDocument(bytes, &error, nullptr)) return 0;
  CKeloColorTableDefMgr mgr;
  mgr.AddBasePath(image_folder());
  mgr.Load(config);
  for (const auto& [key, def] : mgr.Defs()) {
    if (!def || def->image.bit_count() != 24 || def->reverseImage.height() != 1 ||
        def->reverseImage.width() != def->image.width())
      std::abort();
  }
  CKeloColorTableConf use;
  const dom::node root = config.document().root_element();
  if (!root) return 0;
  use.Load(CXmlAttributeReader(root), mgr, size % 2 == 0);
  dom::document out = dom::document::create();
  const dom::node element = out.as_node().append_child(out.create_element(u"use"));
  use.Save(CXmlAttributeWriter(out, element));
  CKeloColorTableConf back;
  back.Load(CXmlAttributeReader(element), mgr, false);
  if (back != use) std::abort();
  return 0;
}
