// Land use in the GL view: the colour table the land-use legends write and
// the kind of land use a pane shows.
#include "draw/gl_view_impl.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "draw/gls_geometry.h"

namespace Kelo {

// The table is filled once, on the first call, and each call returns a reference to that same
// object. Two code sets share it end to end: land-use classes at 0 to 16, GLCC codes at 17 to 41.
// apply_landuse relies on these offsets, so a change to either row count must be made there too.
const glview::landuse_color_table& glview::default_landuse_colors() {
  static const landuse_color_table table = [] {
    landuse_color_table t{};
    // Land-use classes 0 to 16.
    const uint8_t classes[17][3] = {
        {128, 128, 128},  // none
        {240, 220, 120},  // paddy
        {200, 230, 140},  // field
        {150, 200, 90},   // orchard
        {40, 120, 50},    // forest
        {170, 160, 120},  // waste land
        {200, 90, 80},    // buildings
        {160, 160, 170},  // roads
        {150, 130, 160},  // railways
        {220, 180, 200},  // other land
        {70, 130, 200},   // rivers and lakes
        {230, 220, 180},  // beaches
        {30, 80, 160},    // sea
        {120, 180, 120},  // golf courses
        {110, 170, 200},  // wetland
        {190, 200, 210},  // ice
        {100, 100, 100},  // other
    };
    // GLCC codes 0 to 24.
    const uint8_t glcc[25][3] = {
        {128, 128, 128}, {200, 90, 80},   {230, 220, 130}, {215, 225, 120}, {205, 215, 110},
        {190, 210, 120}, {175, 200, 110}, {210, 200, 140}, {190, 190, 120}, {180, 200, 130},
        {200, 210, 150}, {110, 160, 70},  {60, 140, 60},   {30, 110, 40},   {40, 100, 50},
        {80, 140, 70},   {30, 80, 160},   {110, 170, 200}, {90, 160, 150},  {190, 180, 150},
        {170, 170, 140}, {150, 160, 130}, {160, 150, 120}, {140, 140, 140}, {240, 240, 250},
    };
    for (size_t i = 0; i < 17; ++i) t[i] = {classes[i][0], classes[i][1], classes[i][2], 255};
    // GLCC code 16 lands at 17 + 16 = 33, for example, clear of the class entries.
    for (size_t i = 0; i < 25; ++i) t[17 + i] = {glcc[i][0], glcc[i][1], glcc[i][2], 255};
    return t;
  }();
  return table;
}

// Rows run in ascending elevation. The close pair at -1 and 0 makes the change from blue to green
// abrupt at sea level.
const std::vector<glview::elevation_color>& glview::default_elevation_colors() {
  static const std::vector<elevation_color> table = [] {
    const struct {
      double elevation;
      uint8_t r, g, b;
    } rows[] = {{-10000, 0, 4, 34},  {-6000, 0, 31, 87},    {-3000, 0, 66, 187},   {-1000, 47, 187, 255},
                {-600, 147, 220, 255}, {-300, 147, 220, 255}, {-1, 166, 249, 255},   {0, 143, 250, 80},
                {300, 88, 255, 6},     {600, 244, 250, 48},   {1000, 255, 191, 79},  {3000, 255, 158, 17},
                {6000, 216, 107, 0},   {8000, 73, 0, 0},      {8500, 53, 0, 0}};
    std::vector<elevation_color> out;
    for (const auto& r : rows) out.push_back({r.elevation, {r.r, r.g, r.b, 255}});
    return out;
  }();
  return table;
}

}  // namespace Kelo

namespace Kelo::draw {

// The colours are stored even while the elevation flag is off; set_display_params applies them
// once the flag is switched on.
void glview_impl::set_elevation_colors(const std::vector<elevation_color>& colors) {
  m_elevation_colors = colors;
  apply_elevation_colors();
  redraw();
}

void glview_impl::apply_elevation_colors() {
  std::vector<gl_scene::elevation_stop> stops;
  if (m_display.show_flags & elevation_colors_flag) {
    // Sorting a copy leaves the member in the order the caller gave.
    std::vector<elevation_color> sorted = m_elevation_colors;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const elevation_color& a, const elevation_color& b) { return a.elevation < b.elevation; });
    for (const auto& c : sorted) {
      if (!std::isfinite(c.elevation)) continue;
      // Bytes become fractions of one, so 143 gives about 0.56; alpha is dropped.
      stops.push_back({float(c.elevation), {c.color.red / 255.0f, c.color.green / 255.0f, c.color.blue / 255.0f}});
    }
  }
  // With the flag off the list is empty and still handed over, so it replaces the stops set
  // earlier.
  m_scene.set_elevation_colours(stops);
}

int glview_impl::landuse_kind(view3d_pane_id pane) const { return look_of(pane).landuse_kind; }

// Edits the sources in place for one kind of land use.
void glview_impl::apply_landuse(terrain_sources& sources, int kind) const {
  // Elevation colours win over land use, which is why set_display_params applies the sources again
  // when that flag changes.
  if (kind == 0 || !sources.landuse || (m_display.show_flags & elevation_colors_flag)) {
    sources.landuse = nullptr;
    return;
  }
  // GLCC tiles store their codes; the others land-use codes read as classes.
  const bool glcc = kind == 5;
  // Kind 5 reads entries 17 to 41; any other nonzero kind reads 0 to 16.
  const size_t first = glcc ? 17 : 0, count = glcc ? 25 : 17;
  std::vector<std::array<uint8_t, 3>> colours(count);
  for (size_t i = 0; i < count; ++i) {
    const auto& c = m_landuse_colors[first + i];
    colours[i] = {c.red, c.green, c.blue};
  }
  sources.landuse_classes = !glcc;
  // The function owns its copy of the colours, so later edits to the member table don't reach it.
  // Values past the end take the first colour: GLCC value 30 is not below 25 and gets table entry
  // 17.
  sources.colour = [colours = std::move(colours)](unsigned value) {
    return value < colours.size() ? colours[value] : colours[0];
  };
}

void glview_impl::set_landuse_colors(const landuse_color_table& table) {
  // An equal table returns early, sparing the sources and the redraw.
  if (std::equal(table.begin(), table.end(), m_landuse_colors.begin(), same_colour)) return;
  m_landuse_colors = table;
  // Needed because colour functions already handed out hold the old colours.
  apply_sources();
  redraw();
}

void glview_impl::set_landuse_kind(int kind, view3d_pane_id pane) {
  // The exchange stores the new kind and yields the old one, so the result is true just when the
  // kind changed.
  set_look(pane, [kind](pane_look& l) { return std::exchange(l.landuse_kind, kind) != kind; });
}

}  // namespace Kelo::draw
