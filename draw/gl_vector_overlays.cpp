/*
 * Builds the overlay items drawn over the terrain from vector tiles: lines, fills, texts and,
 * where asked for, buildings raised from filled footprints. Each call of update maps the terrain
 * tiles to vector tiles, fetches or requests them, decodes new ones through vector_tile_items and
 * caches the result in m_tiles. set_categories and set_buildings only store their choice and raise
 * m_masks_changed; update then rebuilds m_set when that flag, the list of tiles or their data
 * differ from the last build. set_sources instead drops everything cached.
 */
#include "draw/gl_vector_overlays.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "draw/gl_fill.h"
#include "draw/gls_geometry.h"

namespace Kelo::draw {

namespace {

// Packs level, x and y into 6, 29 and 29 bits, so x and y must stay below 2^29 or they would run
// into their neighbour's bits. id_of is the exact inverse; change both together.
uint64_t overlay_key_of(const datum_id& id) { return uint64_t(id.level()) << 58 | uint64_t(id.x()) << 29 | id.y(); }
datum_id id_of(uint64_t key) {
  return datum_id(uint32_t(key >> 58), uint32_t(key >> 29 & 0x1FFFFFFF), uint32_t(key & 0x1FFFFFFF));
}

// Frames after which a tile not yet arrived is asked for again.
constexpr uint64_t overlay_request_interval = 120;
// Tiles not wanted for this many frames are let go.
constexpr uint64_t keep_frames = 300;
// Finer vector tiles than the terrain's are taken this many levels down at most.
constexpr int finer_levels = 2;

// edges[i] belongs to the segment from point i to the next one, which for the last point of a
// closed ring is point 0.
struct record_points {
  std::vector<latlonalt> points;
  std::vector<uint8_t> edges;  // empty: every segment is an edge
};

// The point list of a payload; false when it does not fit the record.
bool read_points(const uint8_t* p, const uint8_t* end, uint16_t geometry_flags, size_t prefix, record_points& out) {
  if (p + prefix + 4 > end) return false;
  p += prefix;
  const uint32_t n = le::u32(p);
  p += 4;
  // The product is taken in 64 bits: a count of 0x10000000 times 16 would wrap to 0 in 32 bits and
  // pass the test.
  if (uint64_t(end - p) < uint64_t(n) * 16) return false;
  out.points.resize(n);
  for (uint32_t i = 0; i < n; ++i) out.points[i] = latlonalt(le::f64(p + 16 * i), le::f64(p + 16 * i + 8), 0.0);
  p += uint64_t(n) * 16;
  // The caller reuses one record_points for all records, so flags of the previous record must go
  // even when this one has none.
  out.edges.clear();
  if (geometry_flags & vector_layout::geometry_edge_flags) {
    if (uint64_t(end - p) < n) return false;
    out.edges.assign(p, p + n);
  }
  return true;
}

// The record's line segments that are real edges (not cuts along the tile
// border), as separate runs.
void add_edges(std::vector<overlay_item>& out, const record_points& r, bool closed, const std::array<float, 4>& colour,
               float width) {
  const size_t n = r.points.size();
  if (r.edges.empty()) {
    add_line(out, r.points, colour, width, closed, gls_altitude_draped);
    return;
  }
  // An open line of n points has n - 1 segments, a closed one n. With four closed points and flags
  // 1, 0, 1, 1 the runs are 0-1 and 2-3-0. Runs are passed on as open lines, since a closing
  // segment is already in them as a repeated point.
  const size_t segments = closed ? n : (n ? n - 1 : 0);
  std::vector<latlonalt> run;
  for (size_t s = 0; s < segments; ++s) {
    if (!r.edges[s]) {
      add_line(out, run, colour, width, false, gls_altitude_draped);
      run.clear();
      continue;
    }
    if (run.empty()) run.push_back(r.points[s]);
    run.push_back(r.points[(s + 1) % n]);
  }
  add_line(out, run, colour, width, false, gls_altitude_draped);
}

}  // namespace

// Decodes the records in stored order, which is also the order of the items. One record may give
// none, one or several items; with stands given, it ends up with one flag for each item, at the
// same index.
std::vector<overlay_item> vector_tile_items(const vector_data& tile, const layer_impl* layer,
                                            std::vector<bool>* stands) {
  std::vector<overlay_item> out;
  if (stands) stands->clear();
  const uint8_t* end = tile.end();
  record_points r;
  for (const uint8_t* at = tile.begin(); at + vector_layout::record_header_size <= end;) {
    const vobj_header h(at);
    const uint32_t size = h.size();
    // Without a usable size the next record cannot be found, so the walk ends here and keeps what
    // it has. A size of 0 would otherwise never advance.
    if (size < vector_layout::record_header_size || size > uint64_t(end - at)) break;
    // Advance before the tests below, so that each continue moves on to the next record.
    at += size;
    if (h.is_deleted() || h.payload_offset() >= size) continue;
    // The entry of the layer numbered by the group, where the layer defines it.
    const layer_entry* entry = nullptr;
    if (layer && h.id().group < layer->size() && ((*layer)[h.id().group].flags & layer_defined)) {
      entry = &(*layer)[h.id().group];
      if (!(entry->flags & layer_visible)) continue;
    }
    // Defaults for when neither source below has a style: the record's own style comes first, then
    // that of its layer entry.
    shape_line_style line{0, 1, {255, 230, 25, 255}};
    shape_fill_style fill{1, 0, {0, 0, 0, 0}};
    if (h.flags() & vector_layout::flag_line_style)
      line = h.line_style();
    else if (entry)
      line = entry->line_style;
    if (h.flags() & vector_layout::flag_fill_style)
      fill = h.fill_style();
    else if (entry)
      fill = entry->fill_style;
    const uint8_t* payload = h.payload();
    const uint8_t* payload_end = payload + h.payload_size();
    if (payload_end > h.bytes() + size) continue;
    const auto line_colour = overlay_colour(line.color);
    const float width = float(std::max(line.code2, 1));
    switch (h.type()) {
      case vobj_polyline:
      case vobj_closed_polyline:
        if (read_points(payload, payload_end, h.geometry_flags(), 0, r) && draws_line(line.code1, line.color))
          add_edges(out, r, h.type() == vobj_closed_polyline, line_colour, width);
        break;
      case vobj_polygon:
      case vobj_polygon_attributes:
      case vobj_polygon_name: {
        // Attribute polygons carry a 4-byte prefix before their points.
        const size_t prefix = h.type() == vobj_polygon ? 0 : 4;
        // A ring needs three points to enclose anything. The prefix is skipped by read_points, not
        // read.
        if (!read_points(payload, payload_end, h.geometry_flags(), prefix, r) || r.points.size() < 3) break;
        if (draws_fill(fill.code1, fill.color)) {
          overlay_item f;
          f.kind = overlay_item::fill;
          // The fill takes the whole ring, cuts along the tile border included; only the outline
          // below leaves those out. The fill is added first, so it precedes its outline in the
          // list.
          f.positions = r.points;
          f.colour = overlay_colour(fill.color);
          out.push_back(std::move(f));
        }
        if (draws_line(line.code1, line.color)) add_edges(out, r, true, line_colour, width);
        break;
      }
      case vobj_text: {
        // An 8-byte head comes before the characters: their count in the first two bytes, the text
        // size in the third. The count is in 16-bit units, hence the doubling in the next test.
        if (payload_end - payload < 8) break;
        const uint16_t length = le::u16(payload);
        if (uint64_t(payload_end - payload - 8) < uint64_t(length) * 2 || length == 0) break;
        overlay_item t;
        t.kind = overlay_item::text;
        t.positions = {latlonalt(h.bounds().min, 0.0)};
        t.label.resize(length);
        for (uint16_t i = 0; i < length; ++i) t.label[i] = char16_t(le::u16(payload + 8 + 2 * i));
        // A text whose colour has zero alpha is drawn opaque white instead of vanishing.
        t.colour = line.color.alpha ? line_colour : std::array<float, 4>{1, 1, 1, 1};
        t.shadow = {0, 0, 0, t.colour[3]};
        t.width = std::clamp(float(payload[2]), 10.0f, 32.0f);
        out.push_back(std::move(t));
        break;
      }
      default:
        break;
    }
    // Gives the flag to just the items this record added: a polygon with a fill and two edge runs
    // adds three. A record without a layer entry counts as a building.
    if (stands) stands->resize(out.size(), !entry || (entry->flags & layer_building));
  }
  return out;
}

// Cached tiles and requests belong to the old dataset and layers, so none may survive the change.
// layers may be null: tiles are then decoded without entries.
void gl_vector_overlays::set_sources(const intrusive_ptr<vector_dataset_interface>& dataset,
                                     const layer_manager_impl* layers) {
  m_dataset = dataset;
  m_layers = layers;
  m_tiles.clear();
  m_requested.clear();
  m_drawn.clear();
  m_set.clear();
}

namespace {

// The outward direction of each wall along a ring (x east, y north): a
// ring turning left has the building on its left. Holes face inwards.
std::vector<std::array<double, 2>> wall_normals(const std::vector<latlonalt>& ring, bool hole) {
  const size_t n = ring.size();
  // Longitudes shrink by the cosine of the latitude; one value from the first point serves the
  // whole ring, which must not be empty.
  const double cos_lat = std::cos(ring.front().lat);
  // Twice the signed area by the shoelace sum, positive for a ring turning left.
  double area = 0;
  for (size_t i = 0; i < n; ++i) {
    const latlonalt &a = ring[i], &b = ring[(i + 1) % n];
    area += a.lon * cos_lat * b.lat - b.lon * cos_lat * a.lat;
  }
  const double side = (area > 0) != hole ? 1 : -1;
  std::vector<std::array<double, 2>> out(n);
  for (size_t i = 0; i < n; ++i) {
    const latlonalt &a = ring[i], &b = ring[(i + 1) % n];
    const double dx = (b.lon - a.lon) * cos_lat, dy = b.lat - a.lat, length = std::hypot(dx, dy);
    // For a left-turning outer ring, a wall running east (dx > 0, dy = 0) gets (0, -1), so it
    // faces south. A wall of no length gets a zero normal instead of a division by zero.
    out[i] = length > 0 ? std::array<double, 2>{side * dy / length, -side * dx / length} : std::array<double, 2>{0, 0};
  }
  return out;
}

// Walls lit from the north-west: five shades from the side turned away to
// the side facing the light.
constexpr int wall_shades = 5;
int wall_shade(const std::array<double, 2>& normal) {
  // The dot product with the unit vector to the north-west. A south wall (0, -1) gives -0.71,
  // which scales to 0.59 and rounds to shade 1; a north wall gives shade 3.
  const double lit = (-normal[0] + normal[1]) / std::numbers::sqrt2;  // -1 .. 1
  return std::clamp(int(std::lround((lit + 1) / 2 * (wall_shades - 1))), 0, wall_shades - 1);
}

}  // namespace

std::vector<overlay_item> building_items(const overlay_item& footprint, double height) {
  std::vector<overlay_item> out;
  // Written as !(height > 0) so that a height that is not a number is refused too.
  if (footprint.kind != overlay_item::fill || footprint.positions.size() < 3 || !(height > 0)) return out;
  const auto raised = [height](std::vector<latlonalt> ring) {
    for (latlonalt& p : ring) p.alt = height;
    return ring;
  };
  const std::array<float, 4> colour = footprint.colour;
  // Alpha is set to 1 whatever the footprint's was, so buildings are opaque.
  const auto shaded = [&colour](float f) { return std::array<float, 4>{colour[0] * f, colour[1] * f, colour[2] * f, 1}; };
  // A flat roof on the walls' tops, hiding what lies below it.
  overlay_item roof;
  roof.kind = overlay_item::solid;
  roof.draped = roof.relative = true;
  roof.colour = shaded(1);
  roof.pane_mask = footprint.pane_mask;
  std::vector<std::vector<latlonalt>> holes;
  for (const auto& hole : footprint.holes) holes.push_back(raised(hole));
  roof.positions = triangulate_polygon(raised(footprint.positions), holes);
  out.push_back(roof);

  // Two triangles a wall, standing on the ground under each of its ends.
  std::array<overlay_item, wall_shades> walls;
  // Walls are gathered by shade because an item has a single colour: a building needs at most five
  // wall items, with factors from 0.45 to 0.85.
  for (int s = 0; s < wall_shades; ++s) {
    walls[s].kind = overlay_item::solid;
    walls[s].draped = walls[s].relative = true;
    walls[s].colour = shaded(0.45f + 0.1f * float(s));
    walls[s].pane_mask = footprint.pane_mask;
  }
  const auto add_walls = [&](const std::vector<latlonalt>& ring, bool hole) {
    if (ring.size() < 3) return;
    const auto normals = wall_normals(ring, hole);
    for (size_t i = 0; i < ring.size(); ++i) {
      const latlon a(ring[i].lat, ring[i].lon), b(ring[(i + 1) % ring.size()].lat, ring[(i + 1) % ring.size()].lon);
      // Repeated points, such as a ring's last point equal to its first, make no wall.
      if (a == b) continue;
      auto& to = walls[size_t(wall_shade(normals[i]))].positions;
      to.insert(to.end(), {latlonalt(a, 0.0), latlonalt(b, 0.0), latlonalt(b, height), latlonalt(a, 0.0),
                           latlonalt(b, height), latlonalt(a, height)});
    }
  };
  add_walls(footprint.positions, false);
  for (const auto& hole : footprint.holes) add_walls(hole, true);
  for (overlay_item& w : walls)
    if (!w.positions.empty()) out.push_back(std::move(w));

  // The corners' edges a shade darker than the darkest wall.
  overlay_item corners;
  corners.kind = overlay_item::line;
  corners.draped = corners.relative = corners.straight = true;
  corners.width = 1;
  corners.colour = shaded(0.35f);
  corners.pane_mask = footprint.pane_mask;
  // Up and down the corners in turn, along the roof and the ground between.
  bool down = false;
  // Three points give ground 0, top 0, top 1, ground 1, ground 2, top 2: one unbroken line draws
  // all the uprights. Only the outer ring gets these lines; holes have none.
  for (const latlonalt& p : footprint.positions) {
    const latlonalt ground(latlon(p.lat, p.lon), 0.0), top(latlon(p.lat, p.lon), height);
    corners.positions.push_back(down ? top : ground);
    corners.positions.push_back(down ? ground : top);
    down = !down;
  }
  // Copied before corners is moved away below; it takes over the style and mask and replaces the
  // points.
  overlay_item eaves = corners;
  eaves.positions = raised(footprint.positions);
  eaves.closed = true;
  out.push_back(std::move(corners));
  out.push_back(std::move(eaves));
  return out;
}

// The share of full height at a level. With invisible_level 14 and visible_level 17, level 13
// gives 0, 14 gives 0.25, 16 gives 0.75 and 17 gives 1. If visible_level is not above
// invisible_level the first two tests decide every case, so the divisor is never zero.
double building_share(int level, int invisible_level, int visible_level) {
  if (level < invisible_level) return 0;
  if (level >= visible_level) return 1;
  return double(level - invisible_level + 1) / double(visible_level - invisible_level + 1);
}

void gl_vector_overlays::set_buildings(const std::map<int, uint32_t>& panes, double height, int invisible_level,
                                       int visible_level) {
  // Categories with an empty mask are left out, so that they do not count as a change in the
  // comparison below.
  std::map<int, uint32_t> kept;
  for (const auto& [cat, mask] : panes)
    if (mask) kept.emplace(cat, mask);
  if (kept == m_buildings && height == m_building_height && invisible_level == m_invisible_level &&
      visible_level == m_visible_level)
    return;
  m_buildings = std::move(kept);
  m_building_height = height;
  m_invisible_level = invisible_level;
  m_visible_level = visible_level;
  m_masks_changed = true;
}

void gl_vector_overlays::set_categories(const std::map<int, uint32_t>& shown) {
  std::map<int, uint32_t> kept;
  for (const auto& [cat, panes] : shown)
    if (panes) kept.emplace(cat, panes);
  // Setting the same choice again costs no rebuild.
  if (kept == m_shown) return;
  m_shown = std::move(kept);
  m_masks_changed = true;
}

// Fills out with the vector tiles needed, each with the finest level among the terrain tiles that
// use it. m_dataset must be set; update checks that first.
void gl_vector_overlays::wanted_tiles(const std::vector<datum_id>& terrain_tiles, std::map<tile_key, int>& out) const {
  for (const auto& shown : m_shown) {
    // A named copy, not a structured binding: clang 14 cannot capture one in a lambda.
    const int cat = shown.first;
    if (cat < 0 || cat >= m_dataset->category_count() || m_dataset->level_count(cat) <= 0) continue;
    const int coarsest = m_dataset->min_level(cat);
    for (const datum_id& t : terrain_tiles) {
      const int level = int(t.level());
      const auto want = [&](const datum_id& id) {
        // Several terrain tiles can share one vector tile, so an existing entry is kept and its
        // level only raised.
        int& finest = out.try_emplace({cat, overlay_key_of(id)}, level).first->second;
        finest = std::max(finest, level);
      };
      if (level < coarsest) {
        const int d = coarsest - level;
        if (d > finer_levels) continue;
        // Takes all descendants d levels down: with d = 2, x = 3 covers columns 12 to 15, up to 16
        // tiles in all.
        for (uint32_t y = t.y() << d; y < (t.y() + 1) << d; ++y)
          for (uint32_t x = t.x() << d; x < (t.x() + 1) << d; ++x) {
            const datum_id child(uint32_t(coarsest), x, y);
            if (m_dataset->exists(cat, child)) want(child);
          }
        continue;
      }
      const int l = m_dataset->nearest_level(cat, level);
      // Each level up halves x and y: from level 12 to 10, x = 13 becomes 3. The shift relies on l
      // not being above level.
      const uint32_t d = uint32_t(level - l);
      const datum_id a(uint32_t(l), t.x() >> d, t.y() >> d);
      if (m_dataset->exists(cat, a)) want(a);
    }
  }
}

// Returns true when m_set has changed. With complete set, tiles come through get_datum and nothing
// is left pending; otherwise absent tiles are requested and m_pending tells that some have yet to
// come.
bool gl_vector_overlays::update(const std::vector<datum_id>& terrain_tiles, bool complete) {
  ++m_frame;
  m_pending = false;
  if (!m_dataset || m_shown.empty()) {
    const bool had = m_set.size() != 0;
    if (had) m_set.clear();
    m_drawn.clear();
    return had;
  }
  std::map<tile_key, int> wanted;
  wanted_tiles(terrain_tiles, wanted);
  std::vector<drawn_tile> drawn;
  const layer_impl* layer = nullptr;
  int layer_cat = -1;
  // Holds the reference behind the plain layer pointer while tiles of that category are decoded.
  layer_ptr held;
  for (const auto& [k, level] : wanted) {
    const datum_id id = id_of(k.tile);
    auto it = m_tiles.find(k);
    vector_data_ptr data = complete ? m_dataset->get_datum(k.category, id) : m_dataset->find_datum(k.category, id);
    if (!data) {
      if (!complete) {
        uint64_t& asked = m_requested[k];
        // A new map entry starts at 0, meaning never asked. A tile asked for in frame 10 is asked
        // for again from frame 131.
        if (asked == 0 || m_frame - asked > overlay_request_interval) {
          m_dataset->request_datum(k.category, id);
          asked = m_frame;
        }
        m_pending = true;
      }
      // What was drawn of the tile stays until it comes again.
      if (it == m_tiles.end()) continue;
    } else if (it == m_tiles.end() || it->second.data != data.get()) {
      if (layer_cat != k.category) {
        held = m_layers ? m_layers->get_layer_from_category_id(layer_manager_impl::vector_data_type, k.category)
                        : layer_ptr();
        layer = held.get();
        layer_cat = k.category;
      }
      tile_entry e;
      e.data = data.get();
      // Tile data is recognised as new by its address, so the entry holds a reference: the address
      // cannot pass to another tile while it is compared.
      e.keep = data;
      e.items = vector_tile_items(*data, layer, &e.stands);
      it = m_tiles.insert_or_assign(k, std::move(e)).first;
      m_requested.erase(k);
    }
    it->second.frame = m_frame;
    // The level matters only where buildings stand.
    drawn.push_back({k, it->second.data, m_buildings.count(k.category) ? level : 0});
  }
  // Every tile in drawn was stamped with this frame above, so none of them can be erased before
  // the rebuild looks it up.
  std::erase_if(m_tiles, [&](const auto& kv) { return m_frame - kv.second.frame > keep_frames; });
  if (drawn == m_drawn && !m_masks_changed) return false;
  m_drawn = std::move(drawn);
  m_masks_changed = false;
  m_set.clear();
  for (const drawn_tile& d : m_drawn) {
    const tile_key& k = d.key;
    const uint32_t panes = m_shown[k.category];
    const auto b = m_buildings.find(k.category);
    const double height = m_building_height * building_share(d.level, m_invisible_level, m_visible_level);
    // The panes that both show the category and want its buildings. With panes 0b0111 and a
    // building mask of 0b0010, pane bit 0b0010 gets the raised parts and 0b0101 the flat fill. A
    // height of 0 leaves all panes flat.
    const uint32_t standing = b == m_buildings.end() || !(height > 0) ? 0 : panes & b->second;
    const tile_entry& tile = m_tiles[k];
    for (size_t i = 0; i < tile.items.size(); ++i) {
      // Work on a copy, because the cached item is used again at the next rebuild with other
      // masks.
      overlay_item item = tile.items[i];
      if (standing && item.kind == overlay_item::fill && tile.stands[i]) {
        for (overlay_item part : building_items(item, height)) {
          part.pane_mask = standing;
          m_set.add(part);
        }
        item.pane_mask = panes & ~standing;
        if (item.pane_mask) m_set.add(item);
        continue;
      }
      item.pane_mask = panes;
      m_set.add(item);
    }
  }
  return true;
}

}  // namespace Kelo::draw
