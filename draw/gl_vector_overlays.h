#pragma once
// The vector dataset's categories shown in the view's panes: for the terrain tiles
// drawn, the vector tiles of each shown category at the nearest level the
// category has (an ancestor's, or up to two levels of descendants), asked of
// the loader threads and turned into overlay items as they arrive: lines,
// polygon fills and their real edges, texts. A record's own styles serve
// where it has them, else the category's layer entry numbered by the
// record's group.
#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "draw/gl_overlay.h"
#include "draw/kelodraw_export.h"
#include "kernel/data/layer_manager.h"
#include "kernel/data/vector_data.h"

namespace Kelo::draw {

// The overlay items of one vector tile's records. stands, when given,
// says of each item whether its record may stand as a building: the
// building flag of its layer entry, and yes where no entry styles it.
KELODRAW_API std::vector<overlay_item> vector_tile_items(const vector_data& tile, const layer_impl* layer,
                                                         std::vector<bool>* stands = nullptr);
// A polygon fill standing as a building of the height (metres above the
// ground under each corner): its flat roof and its walls (around the holes
// too) as opaque solids, the walls shaded by the side they face, then the
// walls' corner edges and the roof's outline. None for anything but a fill
// of three corners or more, or no height.
KELODRAW_API std::vector<overlay_item> building_items(const overlay_item& footprint, double height);
// The share of their height that buildings stand at where the ground is
// drawn with tiles of the level: none below the level at which they
// disappear, all from the level at which they appear (when that is not
// below the other), and growing level by level between the two.
KELODRAW_API double building_share(int level, int invisible_level, int visible_level);

class KELODRAW_API gl_vector_overlays {
 public:
  void set_sources(const intrusive_ptr<vector_dataset_interface>& dataset, const layer_manager_impl* layers);
  // The categories shown, each with the bits of the panes it shows in.
  void set_categories(const std::map<int, uint32_t>& shown);
  // The categories whose fills stand as buildings, each with the bits of
  // the panes where they do, the buildings' height in metres and the tile
  // levels at which they disappear and appear (building_share).
  void set_buildings(const std::map<int, uint32_t>& panes, double height, int invisible_level = 0,
                     int visible_level = 0);
  // Tiles wanted for these terrain tiles; complete: loaded on this thread.
  // True when the overlay set changed.
  bool update(const std::vector<datum_id>& terrain_tiles, bool complete);
  // A tile asked for is still on its way.
  bool has_pending() const { return m_pending; }
  gl_overlay_set& overlays() { return m_set; }
  const gl_overlay_set& overlays() const { return m_set; }

 private:
  struct tile_key {
    int category;
    uint64_t tile;
    friend auto operator<=>(const tile_key&, const tile_key&) = default;
  };
  struct tile_entry {
    const vector_data* data = nullptr;  // identity of the items' source
    vector_data_ptr keep;
    std::vector<overlay_item> items;
    std::vector<bool> stands;  // per item: its record may stand as a building
    uint64_t frame = 0;
  };
  // Each vector tile wanted, with the finest level of the terrain tiles it serves.
  void wanted_tiles(const std::vector<datum_id>& terrain_tiles, std::map<tile_key, int>& out) const;

  intrusive_ptr<vector_dataset_interface> m_dataset;
  const layer_manager_impl* m_layers = nullptr;
  std::map<int, uint32_t> m_shown;
  std::map<int, uint32_t> m_buildings;
  double m_building_height = 0;
  int m_invisible_level = 0, m_visible_level = 0;
  bool m_masks_changed = false;
  std::map<tile_key, tile_entry> m_tiles;
  std::map<tile_key, uint64_t> m_requested;
  struct drawn_tile {
    tile_key key;
    const vector_data* data;
    int level;
    friend bool operator==(const drawn_tile&, const drawn_tile&) = default;
  };
  std::vector<drawn_tile> m_drawn;
  gl_overlay_set m_set;
  uint64_t m_frame = 0;
  bool m_pending = false;
};

}  // namespace Kelo::draw
