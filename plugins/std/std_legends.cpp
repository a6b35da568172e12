/*
 * Builds three legends, for land use, GLCC and elevation, and keeps the legend pane and the view's
 * colours in step with them. Build must run first, as it creates the patterns and the sinks that
 * stand for them in the pane. Update compares what the view's panes show with m_shown and adds or
 * removes only the sinks that differ. Colours flow the other way: when a legend's active pattern
 * changes, its notify object copies the colours into the view.
 */
#include "plugins/std/std_legends.h"

#include <cstdlib>
#include <iterator>

#include "kernel/data/landuse_data.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"

namespace std_plugin {

using namespace Kelo;

namespace {

constexpr unsigned landuse_classes = 17, glcc_classes = 25;
// One colour table serves both kinds: land use classes take entries 0 to 16 and GLCC classes
// entries 17 to 41.
constexpr std::size_t glcc_offset = 17;

struct elevation_row {
  int elevation;
  unsigned char red, green, blue;
};
// Rows go from lowest to highest. The first and last are end markers, which Build recognises by
// their exact values of -99999 and 99999, so a change here must be made there too.
const elevation_row elevation_rows[] = {
    {-99999, 0, 4, 34},     {-10000, 0, 4, 34},     {-6000, 0, 31, 87},     {-3000, 0, 66, 187},
    {-1000, 47, 187, 255},  {-600, 147, 220, 255},  {-300, 147, 220, 255},  {-1, 166, 249, 255},
    {0, 143, 250, 80},      {300, 88, 255, 6},      {600, 244, 250, 48},    {1000, 255, 191, 79},
    {3000, 255, 158, 17},   {6000, 216, 107, 0},    {8000, 73, 0, 0},       {8500, 53, 0, 0},
    {99999, 255, 255, 255},
};

legend_pattern_ptr new_pattern(const CKeloString& name, const char16_t* unit, const char16_t* field,
                               KeloLegendValueType type) {
  legend_pattern_ptr p(new CLegendPatternImpl);
  p->set_name(name);
  p->set_unit(unit);
  p->set_fieldname(field);
  p->set_value_type(type);
  return p;
}

void build_landuse(CLegendValue& legend, const CKeloString& name, bool glcc) {
  const legend_pattern_ptr p = new_pattern(name, u"", u"code", legend_value_uint8);
  // Exact values: each class keeps its own colour (with ranges, a class
  // would take the colour of the item after it).
  p->set_boundary(0);
  glview::landuse_color_table colours = glview::default_landuse_colors();
  const unsigned count = glcc ? glcc_classes : landuse_classes;
  for (unsigned i = 0; i < count; ++i) {
    const CKeloString label = glcc ? landuse_data::get_glcc_label(i) : landuse_data::get_landuse_label(i);
    // Classes without a label get no row, so a row's position can differ from its class code; the
    // code is kept as the row's value text.
    if (label.IsEmpty()) continue;
    const CKeloString value = FormatCString(u"%u", i);
    // The value is the plain class code, but the colour comes from the shared table: GLCC class 3
    // takes entry 20.
    p->append(value.GetString(), label.GetString(), colours[glcc ? glcc_offset + i : i], 0);
  }
  // Clearing first means that building again replaces the pattern instead of adding a second one.
  legend.clear();
  legend.patterns().push_back(p);
}

}  // namespace

std_legends::std_legends(CStdModule& module) : m_module(module) {}

// The pane lets go of the sinks first.
std_legends::~std_legends() {
  for (sink_ptr& s : m_sinks) s = sink_ptr();
}

const std_legends::sink_ptr& std_legends::sink(std::uint32_t bit) const {
  // Any bit other than landuse_bit and glcc_bit selects the elevation sink, so callers pass
  // exactly one known bit.
  return m_sinks[bit == landuse_bit ? 0 : bit == glcc_bit ? 1 : 2];
}

void std_legends::Build(glview* view, const resource_mgr& texts) {
  const CKeloString pattern_name = texts.getString(text::titleDefault);
  build_landuse(*m_landuse, pattern_name, false);
  m_sinks[0] = sink_ptr(new std_legend_sink(m_landuseNotify, texts.getString(text::titleLanduse), m_landuse));
  build_landuse(*m_glcc, pattern_name, true);
  m_sinks[1] = sink_ptr(new std_legend_sink(m_landuseNotify, texts.getString(text::titleGLCC), m_glcc));

  const legend_pattern_ptr p = new_pattern(pattern_name, u"m", u"elevation", legend_value_double);
  p->set_boundary(2);
  p->set_interpolation(true);
  for (const elevation_row& r : elevation_rows) {
    const CKeloString value = FormatCString(u"%d", r.elevation);
    // The end markers get class -1 (below) and 1 (above); the elevations between them get 0.
    const int value_class = r.elevation == -99999 ? -1 : r.elevation == 99999 ? 1 : 0;
    p->append(value.GetString(), u"", color_4<unsigned char>{r.red, r.green, r.blue, 255}, value_class);
  }
  m_elevation->clear();
  m_elevation->patterns().push_back(p);
  m_sinks[2] = sink_ptr(new std_legend_sink(m_elevationNotify, texts.getString(text::elevation), m_elevation));
  // The elevation colours come from the table in this file, so the view is given them at once. The
  // land use patterns were made from the view's own default colours and are not sent.
  if (view) ApplyElevationColors(*view, *m_elevation);
}

std::uint32_t std_legends::VisibleFlags(const glview& view) {
  view3d_display_params params;
  // If the parameters cannot be read, the switches count as off: elevation is then not reported,
  // while the land use kinds still are.
  const std::uint32_t show = view.get_display_params(params) ? params.show_flags : 0;
  std::uint32_t flags = 0;
  for (int i = 0; i < 4; ++i) {
    const view3d_pane_id pane = view3d::pane_id_from_index(i);
    // One visible pane is enough to call for a legend; hidden panes count for nothing.
    if (!view.is_pane_shown(pane)) continue;
    const int kind = view.landuse_kind(pane);
    if (kind == kind_glcc) flags |= glcc_bit;
    if (kind == kind_landuse100 || kind == kind_landuse10) flags |= landuse_bit;
    // Elevation needs both the view-wide switch and a pane whose texture category is -1.
    if (view.texture_category(pane) == -1 && (show & elevation_flag)) flags |= elevation_bit;
  }
  return flags;
}

void std_legends::Update(glview* view) {
  const std::uint32_t flags = view ? VisibleFlags(*view) : 0;
  if (flags == m_shown) return;
  // If land use and elevation were shown and now GLCC and elevation are, GLCC is added, land use
  // is removed and elevation is not touched. Without a view the flags are 0, so everything shown
  // is removed.
  const std::uint32_t added = flags & ~m_shown, removed = m_shown & ~flags;
  // Stored before the module is called, so an Update reached from those calls compares with the
  // new state.
  m_shown = flags;
  static constexpr std::uint32_t order[] = {glcc_bit, landuse_bit, elevation_bit};
  for (std::uint32_t bit : order)
    if ((added & bit) && sink(bit)) m_module.AddLegend(sink(bit));
  for (std::uint32_t bit : order)
    if ((removed & bit) && sink(bit)) m_module.RemoveLegend(sink(bit));
}

void std_legends::RemoveAll() {
  for (std::uint32_t bit : {glcc_bit, landuse_bit, elevation_bit})
    if ((m_shown & bit) && sink(bit)) m_module.RemoveLegend(sink(bit));
  // Forgetting what was shown lets a later Update add the legends again.
  m_shown = 0;
}

void std_legends::ApplyLanduseColors(glview& view, const CLegendValue& legend, bool glcc) {
  glview::landuse_color_table table;
  // Starts from the view's current table because set_landuse_colors takes the whole of it; the
  // entries of the other kind thus keep their colours.
  view.get_landuse_colors(table);
  bool changed = false;
  const unsigned count = glcc ? glcc_classes : landuse_classes;
  for (unsigned code = 0; code < count; ++code) {
    color_4<unsigned char>& entry = table[glcc ? glcc_offset + code : code];
    const color_4<unsigned char> c = legend.get_color(static_cast<unsigned char>(code), entry);
    if (c.red == entry.red && c.green == entry.green && c.blue == entry.blue && c.alpha == entry.alpha) continue;
    entry = c;
    changed = true;
  }
  // The view is called only if some colour really differs.
  if (changed) view.set_landuse_colors(table);
}

void std_legends::ApplyElevationColors(glview& view, const CLegendValue& legend) {
  std::vector<glview::elevation_color> stops;
  const legend_pattern_ptr p = legend.active_pattern();
  // Without an active pattern the loop does not run and the view receives an empty list of stops.
  // Rows lacking a value or a colour are skipped.
  for (std::size_t i = 0; p && i < p->size(); ++i) {
    CKeloString value;
    glview::elevation_color stop;
    if (!p->get_value(i, value, false) || !p->get_color(i, stop.color)) continue;
    // Whole metres: no decimal point for the locale to misread.
    stop.elevation = std::strtod(to_utf8(value.GetString()).c_str(), nullptr);
    stops.push_back(stop);
  }
  view.set_elevation_colors(stops);
}

void std_legends::landuse_notify::OnChangeActive(const CLegendValue& legend) {
  glview* view = m_owner.m_module.view();
  if (!view) return;
  // One notify object serves both land use legends, so the legend's address tells which half of
  // the colour table to change.
  ApplyLanduseColors(*view, legend, &legend == &*m_owner.m_glcc);
}

void std_legends::elevation_notify::OnChangeActive(const CLegendValue& legend) {
  if (glview* view = m_owner.m_module.view()) ApplyElevationColors(*view, legend);
}

}  // namespace std_plugin
