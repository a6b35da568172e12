#pragma once
// A project with imagery and vector data for Tarvel's whole-program tests:
// the shipped sample's terrain, two imagery categories that cover the globe
// (level-0 tiles of one colour each) and two vector categories (without
// tiles: they are listed and switched, not drawn).
#include <cstdint>
#include <string>

#include "app/tests/tarvel_run.h"
#include "draw/tests/dem_tiles.h"

namespace std_tarvel_datasets {

struct imagery {
  const char* folder;
  const char* category;
  std::uint8_t r, g, b;
};
inline constexpr imagery sample_imagery[] = {{"aerial", "Aerial photographs", 40, 70, 220},
                                             {"relief", "Relief shading", 230, 120, 30}};
inline constexpr const char* sample_vectors[] = {"Roads", "Rivers"};

inline void add_imagery_and_vectors(tarvel_test::install_tree& tree) {
  const draw_test::tile_span globe{0, 0, 0, Kelo::tile_columns(0), Kelo::tile_rows(0)};
  std::string list, blocks;
  for (const imagery& i : sample_imagery) {
    list += std::string(i.folder) + "\n";
    blocks += draw_test::block(i.folder, "texture", globe, i.folder, "bmp") + "category=" + i.category + "\n";
    tree.t.dir("data/" + std::string(i.folder));
    for (std::uint32_t y = globe.y0; y < globe.y1; ++y)
      for (std::uint32_t x = globe.x0; x < globe.x1; ++x)
        tree.t.file("data/" + std::string(i.folder) + "/" + std::to_string(x) + "_" + std::to_string(y) + ".bmp",
                    draw_test::bmp_solid(4, i.r, i.g, i.b));
  }
  for (const char* v : sample_vectors) {
    list += std::string(v) + "\n";
    blocks += draw_test::block(v, "vector", {12, 0, 0, 1, 1}, v, "vec") + "category=" + v + "\n";
  }
  // The shipped description keeps its layers: the blocks join its list.
  std::string ini = tree.t.read("data/dataset.ini");
  const std::string head = "[metadataList]\n";
  const std::size_t at = ini.find(head);
  if (at == std::string::npos) return;
  ini.insert(at + head.size(), list);
  tree.t.file("data/dataset.ini", ini + blocks);
}

}  // namespace std_tarvel_datasets
