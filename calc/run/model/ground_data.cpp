// Ground data of the plane units and of the channel-network terrain, from
// the mesh layer grids, the DEM and land-use sources and the land-use rows.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <fstream>
#include <string>

#include "calc/geometry/mesh_cells.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/sets/log_bytes.h"

namespace {

// The order of these two values carries meaning: a level above kNoValue is usable, one equal to it
// means data without a value there, and one below it means no tile at all. The comparisons with
// kNoValue further down rest on kNoTile being the smaller.
constexpr double kNoValue = -99999.0;
constexpr double kNoTile = -100000.0;
// A block is 32 by 32 cells, and cell k lies in column k % 32 and row k / 32, so k = 70 is column
// 6, row 2.
constexpr int kUnit = 32;
constexpr int kCells = kUnit * kUnit;

// The land-use level asked for a DEM category.
int32_t LanduseLevel(int32_t category) { return category != 0 ? 12 : 9; }

// The first cell index of a block at plane coordinate v. The engine hands
// over whole multiples of the cell size; the small allowance keeps a
// product that rounds down from landing one cell early.
int32_t FirstCell(double v, double size) { return int32_t(std::floor(v / size + 1e-7)); }

// Both indexes pass through uint32_t so that a negative j0 does not spread its sign bits over the
// half that holds i0.
uint64_t BlockKey(int32_t i0, int32_t j0) { return uint64_t(uint32_t(i0)) << 32 | uint32_t(j0); }

// The sign is tested before the cast to unsigned. The pointer leads into the vector itself, so it
// holds only while the rows stay unchanged.
const LandUseRow* RowAt(const std::vector<LandUseRow>& rows, int64_t index) {
  if (index < 0 || uint64_t(index) >= rows.size()) return nullptr;
  return &rows[size_t(index)];
}

}  // namespace

// The layer stores the row index as a double, and the cast drops its fraction, so 3.7 means row 3.
// The finite test must come first: NaN would pass both range comparisons and then reach the
// integer cast, which is undefined for it.
const LandUseRow* CVelSimulation::FindLayerRow(const VelLayerList& list, int32_t i, int32_t j) const {
  const CVelGridLayer* layer = FindLayer(list, i, j);
  double value = 0;
  if (!layer || !landuseRows || !layer->Value(i, j, value) || !std::isfinite(value)) return nullptr;
  // A row index outside the rows (negative included) gives no row.
  if (value < 0 || value >= double(landuseRows->landuse.rows.size())) return nullptr;
  return RowAt(landuseRows->landuse.rows, int64_t(value));
}

// A layer that covers the cell has the last word: when it yields no row, the answer is null and
// the sources are not asked. missingAfresh only picks which of the two source lookups answers.
const LandUseRow* CVelSimulation::LanduseRowAt(const VelLayerList& list, int32_t i, int32_t j,
                                               const Kelo::latlon& p, int32_t category, bool missingAfresh) const {
  if (FindLayer(list, i, j)) return FindLayerRow(list, i, j);
  if (!groundSources || !landuseRows) return nullptr;
  uint8_t value = 0;
  int32_t codeSystem = 0;
  const int32_t level = LanduseLevel(category);
  if (missingAfresh ? !groundSources->LanduseKnownMissing(p, 0, level, value, codeSystem)
                    : !groundSources->Landuse(p, 0, level, value, codeSystem))
    return nullptr;
  if (codeSystem == 1000) return RowAt(landuseRows->glcc.rows, value);
  if (codeSystem == 100) {
    // The value is checked against the table's size before it is used as an index. The translated
    // entry may still point outside the rows, and RowAt turns that into null.
    if (!landuseRows->translateTable || value >= landuseRows->translateTableSize) return nullptr;
    return RowAt(landuseRows->landuse.rows, landuseRows->translateTable[value]);
  }
  return RowAt(landuseRows->landuse.rows, value);
}

// Missing sources, a missing tile and, with askWater, masked inland water all come back as
// kNoTile. As that lies below kNoValue, GetGroundData makes such a cell a sink whatever
// excludeWaters says.
double CVelSimulation::DemAt(const Kelo::latlon& p, const VelPitchInfo& pitch, bool askWater) const {
  double value = kNoTile;
  bool water = false;
  if (!groundSources || !groundSources->DemNearest(p, pitch.category, pitch.level, value, askWater ? &water : nullptr))
    return kNoTile;
  return water ? kNoTile : value;
}

// The half-cell offset moves from the cell's corner to its centre: with 10 m cells, cell (0, 0) is
// taken at (5, 5).
Kelo::latlon CVelSimulation::MeshCellCentre(int32_t i, int32_t j) const {
  return projection->ToLatLon({(i + 0.5) * dx, (j + 0.5) * dy});
}

// Does the part of a block's work that needs no engine arrays ahead of GetGroundData, which finds
// the result by the block's first cell. Preparing is optional, since GetGroundData works the
// centres out itself where nothing is stored. Preparing a block again replaces the stored entry.
void CVelSimulation::PrepareGroundData(double x, double y) {
  const int32_t i0 = FirstCell(x, dx), j0 = FirstCell(y, dy);
  auto ahead = std::make_unique<GroundAhead>();
  const bool askLanduse = groundSources && landuseRows;
  const int32_t landuseLevel = LanduseLevel(meshPitch.category);
  for (int k = 0; k < kCells; ++k) {
    const int32_t i = i0 + k % kUnit, j = j0 + k / kUnit;
    ahead->centres[size_t(k)] = MeshCellCentre(i, j);
  }
  if (askLanduse)
    groundSources->LanduseMissing(ahead->centres.data(), kCells, 0, landuseLevel, ahead->landuseMissing.data());
  else
    ahead->landuseMissing.fill(false);
  // The lock covers just the store into the map; the projections and the tile lookups above run
  // outside it, so several blocks can be prepared side by side.
  std::lock_guard<std::mutex> guard(m_aheadLock);
  m_groundAhead[BlockKey(i0, j0)] = std::move(ahead);
}

// Moves the entry out and erases it, so a prepared block serves one GetGroundData call and its
// memory goes with that call. Null means nothing was prepared.
std::unique_ptr<CVelSimulation::GroundAhead> CVelSimulation::TakeGroundAhead(int32_t i0, int32_t j0) {
  std::lock_guard<std::mutex> guard(m_aheadLock);
  const auto it = m_groundAhead.find(BlockKey(i0, j0));
  if (it == m_groundAhead.end()) return nullptr;
  std::unique_ptr<GroundAhead> ahead = std::move(it->second);
  m_groundAhead.erase(it);
  return ahead;
}

// Fills the engine's arrays for one block, row by row. The order matters: the permeabilities of a
// cell read the building coverage of its left neighbour and of the one a row earlier, which must
// already be stored. A layer value takes precedence over the DEM or the land-use row.
bool CVelSimulation::GetGroundData(double x, double y, const VelPlaneGround& g) {
  const int32_t i0 = FirstCell(x, dx), j0 = FirstCell(y, dy);
  float levels[kCells];  // the ground record's values, -99999 for sinks
  bool sinks = false;
  const VelLayerList* layers = planeLayers.data();
  const std::unique_ptr<GroundAhead> ahead = TakeGroundAhead(i0, j0);
  for (int k = 0; k < kCells; ++k) {
    const int c = k % kUnit, r = k / kUnit;
    const int32_t i = i0 + c, j = j0 + r;
    const Kelo::latlon p = ahead ? ahead->centres[size_t(k)] : MeshCellCentre(i, j);

    // A cell outside the domain is only marked here; its level, roughness and other values are
    // still filled in below.
    const bool valid = InDomain(i, j);
    g.valid[k] = valid ? 1 : 0;
    g.flags[k] = valid ? 0 : 8;

    double e = 0;
    const CVelGridLayer* ground = FindLayer(layers[kLayerGroundLevel], i, j);
    if (!ground || !ground->Value(i, j, e)) e = DemAt(p, meshPitch, excludeInlandWaters);
    // With excludeWaters both -99999 and -100000 make a sink, and so does NaN, because the test is
    // negated. Without it only values below -99999 do, and a cell at exactly -99999 becomes
    // ordinary ground at level 0.
    const bool sink = excludeWaters ? !(e > kNoValue) : e < kNoValue;
    // The counts leave out the outer ring of the block, so a block adds at most 30 * 30 = 900
    // cells to them.
    if (valid && c > 0 && c < kUnit - 1 && r > 0 && r < kUnit - 1) {
      ++groundCellsDescribed;
      groundCellsMissing += e < kNoValue;
      groundCellsNoData += e == kNoValue;
    }
    // The engine gets 0 for a cell without a level, while levels keeps -99999 for sinks so that
    // the ground record can tell them from real ground at 0.
    g.groundLevel[k] = e > kNoValue ? float(e) : 0.0f;
    levels[k] = sink ? float(kNoValue) : g.groundLevel[k];

    const LandUseRow* row =
        LanduseRowAt(layers[kLayerLanduseRow], i, j, p, meshPitch.category, ahead && ahead->landuseMissing[size_t(k)]);
    double roughness = row ? row->roughness : 0.03;
    if (const CVelGridLayer* l = FindLayer(layers[kLayerRoughness], i, j)) l->Value(i, j, roughness);
    g.roughness[k] = float(roughness);

    // The layer holds the open share and the row the built share, hence the two subtractions: a
    // layer value of 0.3 gives a coverage of 0.7. The cap of 0.9 leaves every cell at least a
    // tenth open.
    double open = row ? 1.0 - row->buildingCoverage : 1.0;
    if (const CVelGridLayer* l = FindLayer(layers[kLayerOpenRatio], i, j)) l->Value(i, j, open);
    g.buildingCoverage[k] = float(std::min(std::max(1.0 - open, 0.0), 0.9));

    // The face to the left neighbour is as open as the two cells are on average: coverages 0.4 and
    // 0.2 give 0.7. The block's first column has no left neighbour at hand and starts from 1. The
    // clamp keeps a face from closing fully.
    double px = c > 0 ? 1.0 - (double(g.buildingCoverage[k]) + g.buildingCoverage[k - 1]) / 2 : 1.0;
    if (const CVelGridLayer* l = FindLayer(layers[kLayerPermeabilityX], i, j)) l->Value(i, j, px);
    g.permeabilityX[k] = float(std::clamp(px, 0.1, 1.0));
    double py = r > 0 ? 1.0 - (double(g.buildingCoverage[k]) + g.buildingCoverage[k - kUnit]) / 2 : 1.0;
    if (const CVelGridLayer* l = FindLayer(layers[kLayerPermeabilityY], i, j)) l->Value(i, j, py);
    g.permeabilityY[k] = float(std::clamp(py, 0.1, 1.0));

    // A sink takes everything that reaches it, unless its land-use row
    // drains it: the row's rate comes after the sink mark.
    float rate = 0, capacity = 0;
    if (sink) {
      rate = -FLT_MAX;
      sinks = true;
    }
    if (row && useLanduseDrainage && row->sewageAbility > 0) {
      // Dividing by 3600000 turns millimetres per hour into metres per second, and the sign makes
      // it an outflow: 36 gives -0.00001.
      rate = float(-row->sewageAbility / 3600000.0);
      if (landuseInitialAbstractionEnabled && row->initialAbstraction > 0)
        capacity = float(row->initialAbstraction / 1000.0);
      // Here drainage is expressed as a volume alone: the rate, even a sink's, becomes 0, and the
      // capacity is time times ability in metres, so 2 hours at 50 mm give 0.1. Without an
      // effective time the capacity has no practical limit.
      if (landuseDrainageTimeEnabled && !landuseInitialAbstractionEnabled) {
        rate = 0;
        capacity = row->effectiveTime > 0 ? float(row->effectiveTime * row->sewageAbility / 1000.0) : FLT_MAX;
      }
    }
    g.negativeInflow[k] = rate;
    g.drainageCapacity[k] = capacity;
  }
  // One sink in the block is enough to switch this on for the whole plane. The plane may still be
  // null here, hence the test.
  if (sinks && plane) FcPlane_EnableQaEnvMinus(plane, true);
  water.NoteUnitCells(i0, j0, g.valid, g.negativeInflow);
  // A failed write is only noted in outputFailed; the block's ground data is complete and still
  // goes to the engine.
  if (unitsRecorded && !WriteGroundRecords(i0, j0, levels, nullptr)) outputFailed = true;
  return true;
}

// True only when every counted cell lacked a tile and at least one listed tile could not be read.
// A dataset that simply has no tiles in the region gives false.
bool CVelSimulation::AllGroundMissing() const {
  if (groundCellsDescribed == 0 || groundCellsMissing != groundCellsDescribed) return false;
  const CVelTilesRead* reads = groundSources ? groundSources->TilesRead() : nullptr;
  return reads && !reads->Unread().empty();
}

// The first "location=" line decides. For a dataset a/b/set.txt, "location=tiles" gives a/b/tiles,
// while a location starting with a slash is taken as it is. When the file cannot be opened or has
// no such line, the dataset's own folder is the answer, or "." when its path has no slash.
CKeloString VelDatasetTilesFolder(const Kelo::pathname& dataset) {
  const std::string shown = Kelo::to_utf8(VelShownPath(dataset));
  const size_t slash = shown.rfind('/');
  const std::string beside = slash == std::string::npos ? "" : shown.substr(0, slash + 1);
  std::ifstream in(shown);
  std::string line;
  while (std::getline(in, line)) {
    // A file with CRLF line ends leaves the '\r' on the line, where it would become part of the
    // folder name.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("location=", 0) != 0) continue;
    const std::string location = line.substr(9);
    return Kelo::from_utf8(!location.empty() && location[0] == '/' ? location : beside + location);
  }
  return Kelo::from_utf8(beside.empty() ? "." : beside);
}

void CVelSimulation::WarnOnceIfGroundMissing() {
  // More than half of the cells must be missing: of 900 described, 450 stay silent and 451 warn.
  // Doubling the count avoids a fraction.
  if (groundMissingWarned || groundCellsDescribed == 0 || 2 * groundCellsMissing <= groundCellsDescribed) return;
  groundMissingWarned = true;
  // Tiles the dataset lists and could not read are named first; a place the
  // dataset has no tile for is the project's own choice, not a fault. The
  // summary gives the one count of such cells, at the run's end.
  NameMissingTiles();
  const CVelTilesRead* reads = groundSources ? groundSources->TilesRead() : nullptr;
  const bool unread = reads && !reads->Unread().empty();
  PrintLog(Kelo::syslog_warning,
           u"Most plane cells described so far lie on no elevation tile (%s); they are sinks, and the summary "
           u"counts them and what they take.\n",
           unread ? u"some tile files the dataset lists could not be read" : u"the dataset has no tile there");
}

void CVelSimulation::NameMissingTiles() {
  const CVelTilesRead* reads = groundSources ? groundSources->TilesRead() : nullptr;
  if (!reads) return;
  std::vector<CKeloString> fresh;
  // The set outlives the call, and insert reports true just for a new name, so a file is named
  // once however often this runs.
  for (const VelTileRead& r : reads->Unread())
    if (unreadTilesNamed.insert(r.unreadFile.GetString()).second) fresh.push_back(r.unreadFile);
  if (fresh.empty()) return;
  constexpr size_t kNamed = 5;
  CKeloString names;
  for (size_t k = 0; k < fresh.size() && k < kNamed; ++k) {
    if (k) names += u", ";
    names += fresh[k];
  }
  // Eight new files give five names and "and 3 more".
  if (fresh.size() > kNamed) {
    CKeloString more;
    more.Format(u" and %lld more", (long long)(fresh.size() - kNamed));
    names += more;
  }
  PrintLog(Kelo::syslog_warning,
           u"%lld tile file(s) that the dataset lists could not be read (missing or damaged): %s; the cells on them "
           u"have no ground data.\n",
           (long long)fresh.size(), names.GetString());
}

// Gives the same levels as GetGroundData would decide on, but leaves the cell counts and any
// prepared data alone.
void CVelSimulation::GetElevationBlock(double x, double y, float* out) {
  const int32_t i0 = FirstCell(x, dx), j0 = FirstCell(y, dy);
  for (int k = 0; k < kCells; ++k) {
    const int32_t i = i0 + k % kUnit, j = j0 + k / kUnit;
    const Kelo::latlon p = MeshCellCentre(i, j);
    double e = 0;
    const CVelGridLayer* ground = FindLayer(planeLayers[kLayerGroundLevel], i, j);
    if (!ground || !ground->Value(i, j, e)) e = DemAt(p, meshPitch, excludeInlandWaters);
    // The one number replaced is exactly -99999 while waters are not excluded: it becomes 0, as in
    // GetGroundData. Values that mark sinks pass through, so the receiver can see them.
    if (e == kNoTile || e > kNoValue || excludeWaters || e < kNoValue)
      out[k] = float(e);
    else
      out[k] = 0;
  }
}

// Works on the terrain's own cell size, pitch and layers, not on those of the plane mesh.
bool CVelSimulation::GetTerrainGroundData(double x, double y, const TerrainGroundData& g) {
  const int32_t i0 = FirstCell(x, terrainDx), j0 = FirstCell(y, terrainDy);
  const VelLayerList* layers = terrainLayers.data();
  for (int k = 0; k < kCells; ++k) {
    const int32_t i = i0 + k % kUnit, j = j0 + k / kUnit;
    const double cx = (i + 0.5) * terrainDx, cy = (j + 0.5) * terrainDy;
    const Kelo::latlon p = projection->ToLatLon({cx, cy});

    double e = kNoValue;
    // Without watershed areas the whole terrain counts as inside.
    bool inside = watershedAreas.empty();
    for (const VelWatershedArea& area : watershedAreas) {
      // The cheap box test spares most cells the polygon test.
      if (cx >= area.x0 && cx < area.x1 && cy >= area.y0 && cy < area.y1 && PointInPolygon(area.polygon, {cx, cy})) {
        inside = true;
        break;
      }
    }
    // A cell outside the areas is never looked up, so it keeps -99999 and ends as invalid with
    // level 0.
    if (inside) {
      const CVelGridLayer* ground = FindLayer(layers[kLayerGroundLevel], i, j);
      if (!ground || !ground->Value(i, j, e)) e = DemAt(p, terrainPitch, false);
    }
    g.glev[k] = e > kNoValue ? float(e) : 0.0f;
    g.valid[k] = e > kNoValue ? 1 : 0;

    const LandUseRow* row = LanduseRowAt(layers[kLayerLanduseRow], i, j, p, terrainPitch.category);
    g.ebot[k] = row ? float(row->channelRoughness) : 0.7f;
    g.isSoil[k] = row && row->isSoil ? 1 : 0;
    g.effPrecipRate[k] = 1.0f;
    g.precipId[k] = GetPrecipId(p);
  }
  return true;
}

// Writes the block's 30 by 30 interior cells: the levels as record 10 and, when bits is given, one
// byte per cell as record 14. Both start with the first interior cell, hence i0 + 1 and j0 + 1.
// Having no log writer counts as success.
bool CVelSimulation::WriteGroundRecords(int32_t i0, int32_t j0, const float* levels, const uint8_t* bits) {
  if (!logWriter) return true;
  const auto& table = UnitCellTable();
  uint8_t head[8];
  VelBytes::PutI32(head, i0 + 1);
  VelBytes::PutI32(head + 4, j0 + 1);
  uint8_t payload[8 + 900 * 4];
  std::copy(head, head + 8, payload);
  // The interior cells of a block row follow each other in both orders.
  for (int r = 1; r <= 30; ++r) VelBytes::PutF32Array(payload + 8 + 4 * table[size_t(r * kUnit + 1)], levels + r * kUnit + 1, 30);
  if (!logWriter->WriteRecord(10, payload, sizeof payload)) return false;
  if (!bits) return true;
  uint8_t flags[8 + 900];
  std::copy(head, head + 8, flags);
  // The table maps a block cell to its place in the record; a negative entry marks a cell that has
  // none.
  for (int k = 0; k < kCells; ++k)
    if (table[size_t(k)] >= 0) flags[8 + table[size_t(k)]] = bits[k];
  return logWriter->WriteRecord(14, flags, sizeof flags);
}

// The order of adding is the order of preference, since the first active handler wins in
// UpdateRainGauges. Only the pointer is kept, so the handler must outlive its use here.
void CVelSimulation::AddPrecipHandler(IVelPrecipHandler* handler) {
  std::lock_guard<std::mutex> guard(m_precipLock);
  precipHandlers.push_back(handler);
  gaugesChanged = true;
}

// Points covered by the same handlers with the same indexes share one id. Ids count up from 0 as
// new combinations turn up, which lets precipById be a plain array. -1 means no rain source.
int32_t CVelSimulation::GetPrecipId(const Kelo::latlon& p) {
  if (saveRiverState) return -1;
  PrecipArea area;
  std::lock_guard<std::mutex> guard(m_precipLock);
  for (IVelPrecipHandler* h : precipHandlers) {
    const int32_t index = h->Contains(p);
    if (index != -1) area.emplace_back(h, index);
  }
  if (area.empty()) return -1;
  const auto [it, added] = precipAreas.try_emplace(std::move(area), int32_t(precipAreas.size()));
  if (added) gaugesChanged = true;
  return it->second;
}

// The factor is 1 / 3600000, from millimetres per hour to metres per second. An id given out since
// the last UpdateRainGauges lies beyond precipById and yields 0, as does one without an active
// source.
double CVelSimulation::PrecipitationRate(int32_t id) {
  if (id < 0 || size_t(id) >= precipById.size()) return 0;
  const auto& [handler, index] = precipById[size_t(id)];
  if (!handler) return 0;
  return double(handler->GetRate(index)) * 2.7777777777777776e-7;
}

// Reading the flag clears it, so one update is reported once.
bool CVelSimulation::TakePrecipitationUpdate() {
  if (saveRiverState) return false;
  const bool updated = precipUpdated;
  precipUpdated = false;
  return updated;
}

// i and j are cells of the terrain grid, not of the plane mesh.
int32_t CVelSimulation::CellPrecipitationId(int32_t i, int32_t j) {
  const Kelo::latlon p = Proj().ToLatLon({(i + 0.5) * terrainDx, (j + 0.5) * terrainDy});
  return GetPrecipId(p);
}

VelTallyInputs CVelSimulation::TallyInputs() {
  return {plane, channelNet, this, dx, dy, terrainDx, terrainDy, precipCorrectionFactor, saveRiverState, &precipAreas,
          &precipHandlers};
}

void CVelSimulation::UpdateRainGauges() {
  std::lock_guard<std::mutex> guard(m_precipLock);
  if (!gaugesChanged) return;
  gaugesChanged = false;
  // Starting from null handlers means an area with no active source rains 0, unlike the gauges
  // below, which keep their last source.
  precipById.assign(precipAreas.size(), {nullptr, 0});
  for (const auto& [pairs, id] : precipAreas) {
    for (const auto& pair : pairs) {
      if (pair.first->IsActive()) {
        precipById[size_t(id)] = pair;
        break;
      }
    }
  }
  // A gauge none of whose sources is in force keeps the one it had.
  for (VelRainGauge& gauge : rainGauges) {
    for (size_t k = 0; k < gauge.pairs.size(); ++k) {
      if (gauge.pairs[k].first->IsActive()) {
        gauge.current = int32_t(k);
        break;
      }
    }
  }
}
