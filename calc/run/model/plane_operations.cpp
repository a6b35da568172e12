// Plane operations of the simulation context that the conditions use: cells,
// lines and values turned into engine calls and draw records.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <map>

#include "calc/conditions/condition.h"
#include "calc/conditions/water_gauge.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"

namespace {

// GetLineCellElevations relies on kNoTile being the smaller: it is neither above nor equal to
// kNoValue, so a cell without a tile matches no case and is left out.
constexpr double kNoValue = -99999.0;
constexpr double kNoTile = -100000.0;

// Class grid of AddFixedWaterLevelLine: class in the two low bits, marks of
// ground neighbours above.
constexpr uint8_t kClassMask = 0x03;
// kLookAgain is provisional and is settled before the marks are set. kNoTerrain is also what the
// grid is filled with, so cells outside the area count as neither sea nor ground.
constexpr uint8_t kNoTerrain = 0, kNoGround = 1, kGround = 2, kLookAgain = 3;
// The marks sit on cells without ground and tell on which side ground lies; above means the next
// higher row.
constexpr uint8_t kGroundLeft = 0x10, kGroundAbove = 0x20, kGroundRight = 0x40, kGroundBelow = 0x80;
constexpr uint8_t kMarks = 0xF0;
// The class grid is one byte per cell; larger areas are refused.
constexpr int64_t kMaxClassGridCells = int64_t(1) << 30;

// The condition whose area a message is about, as the user knows it.
CKeloString AreaOwnerText(const CVelCondition* owner) {
  CKeloString who(u"An area");
  if (owner) who.Format(u"%s \"%s\"", owner->ElementName(), owner->m_name.value.GetString());
  return who;
}

}  // namespace

// The flow is split evenly, so 6 over 4 cells gives 1.5 each. The early return also keeps the
// division away from zero cells.
void CVelSimulation::AddQaVar(const VelCellList& cells, float q) {
  if (cells.empty()) return;
  const float share = q / float(cells.size());
  for (const VelCell& c : cells) planeCalls->AddQaVar(plane, c.i, c.j, share);
}

// The water account takes a volume per second: 36 mm/h on a 10 by 10 m cell is 0.00001 m/s times
// 100 m2, or 0.001 m3/s.
void CVelSimulation::SetCellPrecip(int32_t i, int32_t j, float mmPerHour) {
  planeCalls->SetPrecip(plane, i, j, mmPerHour);
  // After the call: the engine asks for the cell's ground data on its way.
  water.SetCellRain(i, j, double(mmPerHour) / 3600000.0 * dx * dy);
}

void CVelSimulation::SetCellsPrecip(const VelCellList& cells, float mmPerHour, uint64_t cellsStamp) {
  if (cells.empty()) return;
  // The cells go over as the (i, j) pairs they are.
  static_assert(sizeof(VelCell) == 2 * sizeof(int32_t) && offsetof(VelCell, j) == sizeof(int32_t));
  planeCalls->SetPrecipCells(plane, &cells.front().i, int32_t(cells.size()), mmPerHour, cellsStamp);
  // The rain handed over is that of one cell, not the sum over the list; the account gets the same
  // stamp as the engine.
  water.SetCellsRain(&cells.front().i, cells.size(), double(mmPerHour) / 3600000.0 * dx * dy, cellsStamp);
}

uint64_t CVelSimulation::NewCellsStamp() {
  // Shared by all simulations in the process and safe across threads. The first stamp is 1, so 0
  // stays free.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

// Only the two ends of the line count; points between them are ignored. -1 means the sizes or the
// line were refused, and a negative index from the engine is passed on as it is.
int32_t CVelSimulation::AddTunnel(const Kelo::latlon_line_t& line, double width, double height, uint32_t mode) {
  // Written so that NaN sizes are refused too.
  if (line.size() < 2 || !(width > 0) || !(height > 0) || !(width <= meshSizeX)) return -1;
  const PlanePoint p0 = projection->ToXY(line.front());
  const PlanePoint p1 = projection->ToXY(line.back());
  const int32_t index = planeCalls->AddBCondTunnel(plane, p0.x, p0.y, p1.x, p1.y, float(width), float(height));
  if (index >= 0) {
    // The tunnel's condition and the one numbered after it both get the equation mode, so the two
    // work by the same equation.
    planeCalls->SetBCondTunnelEquationMode(plane, index, int32_t(mode));
    planeCalls->SetBCondTunnelEquationMode(plane, index + 1, int32_t(mode));
  }
  return index;
}

// Returns 0 once the wall is handed over. A line too short for a wall returns its point count, so
// an empty one also gives 0 and a single point gives 1.
int32_t CVelSimulation::AddWalls(const CVelLatLonValuesLine& points) {
  if (points.size() < 2) return int32_t(points.size());
  std::vector<double> vertices;
  vertices.reserve(points.size() * 3);
  for (const CVelLatLonValues& p : points) {
    const PlanePoint xy = projection->ToXY(p.pos);
    vertices.insert(vertices.end(), {xy.x, xy.y, p.first});
  }
  // The count is in points, not numbers: 3 points go over as 9 doubles, x, y and the point's first
  // value for each.
  planeCalls->AddBCondWall(plane, vertices.data(), int32_t(points.size()));
  return 0;
}

// The levels go to the engine cell by cell, but the cells are drawn as one set, so only the outer
// edge of the filled area shows.
void CVelSimulation::SetGroundLevels(const std::vector<VelFillCell>& cells) {
  VelCellList outline;
  outline.reserve(cells.size());
  for (const VelFillCell& c : cells) {
    planeCalls->SetGroundLevel(plane, c.i, c.j, float(c.z));
    outline.push_back({c.i, c.j});
  }
  DrawCellOutline(outline, FaceColor());
}

void CVelSimulation::DrawCellOutline(const VelCellList& cells, VelColor color) {
  // An edge shared by two cells of the set is met twice and not drawn: an
  // edge is drawn when met an odd number of times, west to east and then
  // south to north, horizontal edges first. An area may have a million cells:
  // the edges are marked on a grid over the area's box, or sorted where the
  // box is far larger than the area.
  if (cells.empty()) return;
  const auto drawH = [&](int32_t i, int32_t j) { recorder.AddLine({i * dx, j * dy}, {(i + 1) * dx, j * dy}, color); };
  const auto drawV = [&](int32_t i, int32_t j) { recorder.AddLine({i * dx, j * dy}, {i * dx, (j + 1) * dy}, color); };
  // The box is kept in 64 bits so that its size cannot overflow for cells lying far apart.
  int64_t i0 = cells.front().i, i1 = i0, j0 = cells.front().j, j1 = j0;
  for (const VelCell& c : cells) {
    i0 = std::min<int64_t>(i0, c.i), i1 = std::max<int64_t>(i1, c.i);
    j0 = std::min<int64_t>(j0, c.j), j1 = std::max<int64_t>(j1, c.j);
  }
  // Edges of the box's cells and one more row and column.
  const int64_t rows = j1 - j0 + 2, columns = i1 - i0 + 2;
  // The grid may take 16 bytes per cell plus 4096: for 1000 cells that is 20096, so a long
  // diagonal string of cells goes to the sorted way below.
  if (rows * columns <= 16 * int64_t(cells.size()) + 4096) {
    std::vector<uint8_t> odd(size_t(rows * columns), 0);  // bit 0 horizontal, bit 1 vertical
    // Entries of one column lie together, which is also the order in which the loops below draw.
    const auto at = [&](int64_t i, int64_t j) -> uint8_t& { return odd[size_t((i - i0) * rows + (j - j0))]; };
    for (const VelCell& c : cells) {
      // An entry holds its cell's lower and left edges; the upper edge belongs to the cell above
      // and the right edge to the cell on the right. For cells (4, 7) and (5, 7) the left edge of
      // (5, 7) is flipped twice and vanishes.
      at(c.i, c.j) ^= 3;
      at(c.i, int64_t(c.j) + 1) ^= 1;
      at(int64_t(c.i) + 1, c.j) ^= 2;
    }
    for (int64_t i = i0; i < i0 + columns; ++i)
      for (int64_t j = j0; j < j0 + rows; ++j)
        if (at(i, j) & 1) drawH(int32_t(i), int32_t(j));
    for (int64_t i = i0; i < i0 + columns; ++i)
      for (int64_t j = j0; j < j0 + rows; ++j)
        if (at(i, j) & 2) drawV(int32_t(i), int32_t(j));
    return;
  }
  // The same four edges per cell as on the grid, as lists: an edge is named by the cell whose
  // lower or left side it is.
  std::vector<VelCell> horizontal, vertical;
  horizontal.reserve(2 * cells.size());
  vertical.reserve(2 * cells.size());
  for (const VelCell& c : cells) {
    horizontal.push_back({c.i, c.j});
    horizontal.push_back({c.i, c.j + 1});
    vertical.push_back({c.i, c.j});
    vertical.push_back({c.i + 1, c.j});
  }
  const auto drawOdd = [](std::vector<VelCell>& edges, const auto& draw) {
    // Sorting puts equal edges side by side, so the length of a run is the number of times the
    // edge was met.
    std::sort(edges.begin(), edges.end());
    for (size_t k = 0; k < edges.size();) {
      size_t next = k + 1;
      while (next < edges.size() && edges[next] == edges[k]) ++next;
      if ((next - k) % 2) draw(edges[k].i, edges[k].j);
      k = next;
    }
  };
  drawOdd(horizontal, drawH);
  drawOdd(vertical, drawV);
}

// Notes which handlers cover the point now; one added later is not picked up, so the handlers must
// be there before the gauges. A gauge that no handler covers gets no record, but its old samples
// are still cleared.
void CVelSimulation::AddRainGauge(CVelWaterGauge* gauge, const Kelo::latlon& p) {
  std::lock_guard<std::mutex> guard(m_precipLock);
  VelRainGauge record;
  record.gauge = gauge;
  for (IVelPrecipHandler* h : precipHandlers) {
    const int32_t index = h->Contains(p);
    if (index != -1) record.pairs.emplace_back(h, index);
  }
  if (!record.pairs.empty()) rainGauges.push_back(std::move(record));
  // A new run starts the gauge's series afresh.
  if (gauge) gauge->m_rainSamples.clear();
}

void CVelSimulation::SampleRainGauges(int64_t simTime, double t) {
  std::lock_guard<std::mutex> guard(m_precipLock);
  for (const VelRainGauge& record : rainGauges) {
    // A gauge for which no source has been chosen yet gets no sample.
    if (!record.gauge || record.current < 0 || size_t(record.current) >= record.pairs.size()) continue;
    const auto& [handler, index] = record.pairs[size_t(record.current)];
    // The handler's time is in seconds and simTime in milliseconds, and the fraction is cut off:
    // 5000 with 1.2345 s gives 6234.
    const double ms = std::trunc(double(simTime) + 1000.0 * handler->GetRateTime(t));
    record.gauge->m_rainSamples.push_back({int64_t(ms), handler->GetRate(index), 0});
  }
}

// noGround is what the caller wants for a DEM cell without a value, either kNoGround or
// kLookAgain. A ground-level layer is final: its missing value gives kNoGround directly, so such a
// cell is not looked up again.
uint8_t CVelSimulation::GroundClass(int32_t i, int32_t j, uint8_t noGround, bool inlandWatersAsLand) const {
  double value = 0;
  const CVelGridLayer* layer = FindLayer(planeLayers[kLayerGroundLevel], i, j);
  if (layer && layer->Value(i, j, value)) return value == kNoValue ? kNoGround : kGround;
  const Kelo::latlon p = projection->ToLatLon({(i + 0.5) * dx, (j + 0.5) * dy});
  bool water = false;
  // A missing tile is not taken for sea, so such a cell never becomes part of the shore.
  if (!groundSources || !groundSources->DemNearest(p, meshPitch.category, meshPitch.level, value, &water))
    return kNoTerrain;
  // Masked inland water is either plain ground or treated like a cell without a value, which may
  // include the second look.
  if (water) return inlandWatersAsLand ? kGround : noGround;
  return value == kNoValue ? noGround : kGround;
}

void CVelSimulation::LogTooManyCells(const CVelCondition* owner, int64_t limit) const {
  const CKeloString who = AreaOwnerText(owner);
  PrintLog(Kelo::syslog_error,
           u"%s covers more cells than the plane can hold (at most %lld of %g by %g); check its points and the mesh "
           u"size.\n",
           who.GetString(), static_cast<long long>(limit), dx, dy);
}

void CVelSimulation::LogNoShore(const CVelCondition* owner, int64_t sea, int64_t land) const {
  const CKeloString who = AreaOwnerText(owner);
  PrintLog(Kelo::syslog_warning,
           u"%s has no cell where its sea meets its land (of its cells %lld have no ground data, the sea, and %lld "
           u"have ground): its level reaches no cell. Its area must take in the sea and the land beside it.\n",
           who.GetString(), static_cast<long long>(sea), static_cast<long long>(land));
}

// why continues the sentence that starts with the area's name, so it must begin with a verb.
void CVelSimulation::LogHoldsNoCell(const CVelCondition* owner, const CKeloString& why) const {
  const CKeloString who = AreaOwnerText(owner);
  PrintLog(Kelo::syslog_warning, u"%s %s: its level reaches no cell.\n", who.GetString(), why.GetString());
}

// On false the reason has already been logged, so callers just give up.
bool CVelSimulation::RasterizePolygon(const Kelo::latlon_line_t& polygon, VelCellList& out, VelCellRange* range,
                                      const CVelCondition* owner) const {
  if (Grid().RasterizePolygon(polygon, out, range)) return true;
  LogTooManyCells(owner, kVelMaxPolygonCells);
  return false;
}

// Puts a water level on the shore cells of an area, the cells without ground that touch ground on
// one of their four sides. Cells are first classed on a grid, unclear ones are settled by a second
// look, and the marks are set only after that, since they depend on final classes. The engine is
// called only from then on. False means the area was too large and nothing was changed; true may
// still come with no index added, after a warning.
bool CVelSimulation::AddFixedWaterLevelLine(const Kelo::latlon_line_t& area, bool completeLand,
                                            bool inlandWatersAsLand, bool closeBoundary, float level,
                                            std::vector<int32_t>& indexes, std::vector<VelCell>* cellsOut,
                                            const CVelCondition* owner) {
  // The second look reads DEM category 0, so it is pointless when the mesh already uses that
  // category.
  const uint8_t noGround = completeLand && meshPitch.category != 0 ? kLookAgain : kNoGround;
  VelCellList cells;
  VelCellRange range;
  if (!RasterizePolygon(area, cells, &range, owner)) return false;
  if (cells.empty()) {
    LogHoldsNoCell(owner, u"takes in no cell of the plane (no cell's centre lies inside its outline)");
    return true;
  }

  // The margin lets the loops below read all four neighbours without leaving the grid. For i from
  // 10 to 14 the width is 10, plane cell 10 sits in column 3, and columns 8 and 9 stay free.
  const int64_t w = int64_t(range.i1) - range.i0 + 6, h = int64_t(range.j1) - range.j0 + 6;
  if (w * h > kMaxClassGridCells) {
    LogTooManyCells(owner, kMaxClassGridCells);
    return false;
  }
  const int32_t i0 = range.i0 - 3, j0 = range.j0 - 3;  // plane cell of grid cell (0, 0)
  std::vector<uint8_t> grid(size_t(w * h), kNoTerrain);
  auto at = [&](int64_t c, int64_t r) -> uint8_t& { return grid[size_t(r * w + c)]; };

  // Counts how many cells of the area touch a face. A face is named by the cell on its right or
  // upper side, so an inner face is met twice and one on the outline once.
  std::map<VelCell, int32_t> xFaces, yFaces;
  for (const VelCell& c : cells) {
    at(c.i - i0, c.j - j0) = GroundClass(c.i, c.j, noGround, inlandWatersAsLand);
    if (closeBoundary) {
      ++xFaces[{c.i, c.j}];
      ++xFaces[{c.i + 1, c.j}];
      ++yFaces[{c.i, c.j}];
      ++yFaces[{c.i, c.j + 1}];
    }
  }

  // Cells without ground at the mesh's DEM category: the finest DEM decides.
  if (noGround == kLookAgain) {
    for (int64_t r = 1; r < h - 1; ++r) {
      for (int64_t c = 1; c < w - 1; ++c) {
        if (at(c, r) != kLookAgain) continue;
        const Kelo::latlon p = projection->ToLatLon({(i0 + c + 0.5) * dx, (j0 + r + 0.5) * dy});
        double value = 0;
        // The cell ends as land or sea here: a missing tile now gives kNoGround, unlike in
        // GroundClass.
        const bool ground = groundSources && groundSources->DemInterpolated(p, 0, meshPitch.level, value) &&
                            value != kNoValue;
        at(c, r) = ground ? kGround : kNoGround;
      }
    }
  }

  for (int64_t r = 1; r < h - 1; ++r) {
    for (int64_t c = 1; c < w - 1; ++c) {
      uint8_t& b = at(c, r);
      // Only cells without ground carry marks. Ground just outside the area is not seen, as those
      // cells are kNoTerrain, and a neighbour across a corner does not count.
      if (b != kNoGround) continue;
      if ((at(c - 1, r) & kClassMask) == kGround) b |= kGroundLeft;
      if ((at(c + 1, r) & kClassMask) == kGround) b |= kGroundRight;
      if ((at(c, r - 1) & kClassMask) == kGround) b |= kGroundBelow;
      if ((at(c, r + 1) & kClassMask) == kGround) b |= kGroundAbove;
    }
  }

  const VelColor fill = outlineColors[0], face = outlineColors[1];
  if (closeBoundary) {
    // Closes the faces met once, those on the area's outline; faces between two of its cells stay
    // open.
    for (const auto& [f, count] : xFaces) {
      if (count % 2 == 0) continue;
      planeCalls->ActivateCellU(plane, f.i, f.j, 0);
      recorder.AddLine({f.i * dx, f.j * dy}, {f.i * dx, (f.j + 1) * dy}, face);
    }
    for (const auto& [f, count] : yFaces) {
      if (count % 2 == 0) continue;
      planeCalls->ActivateCellV(plane, f.i, f.j, 0);
      recorder.AddLine({f.i * dx, f.j * dy}, {(f.i + 1) * dx, f.j * dy}, face);
    }
  }

  auto boundary = [&](int64_t c, int64_t r) {
    const uint8_t b = at(c, r);
    return (b & kClassMask) == kNoGround && (b & kMarks) != 0;
  };
  // Without a cell where the sea meets the land the condition holds nothing:
  // the user must hear why its tide reaches no cell.
  int64_t sea = 0, land = 0, shore = 0, shoreInside = 0;
  for (int64_t r = 1; r < h - 1; ++r)
    for (int64_t c = 1; c < w - 1; ++c) {
      // The mask matters here: a shore cell carries marks on top of its class and must still count
      // as sea.
      sea += (at(c, r) & kClassMask) == kNoGround;
      land += (at(c, r) & kClassMask) == kGround;
      shore += boundary(c, r);
      shoreInside += boundary(c, r) && InDomain(int32_t(i0 + c), int32_t(j0 + r));
    }
  if (shore == 0) {
    LogNoShore(owner, sea, land);
  } else if (shoreInside == 0) {
    // The plane computes nothing outside a domain boundary's domain.
    LogHoldsNoCell(owner, Kelo::FormatCString(u"has its %lld cells where sea meets land all outside the domain of "
                                              u"the domain boundary",
                                              static_cast<long long>(shore)));
  }

  // Index and cell are pushed together, so within one call the two lists grow in step and the k-th
  // cell added belongs to the k-th index.
  auto add = [&](int32_t x, int32_t y, uint8_t mode) {
    indexes.push_back(planeCalls->AddBCondFixedWaterLevel(plane, x, y, level, mode, 0));
    if (cellsOut) cellsOut->push_back({x, y});
  };
  for (int64_t r = 1; r < h - 1; ++r) {
    for (int64_t c = 1; c < w - 1; ++c) {
      const int32_t x = int32_t(i0 + c), y = int32_t(j0 + r);
      const uint8_t b = at(c, r);
      if (boundary(c, r)) {
        // Bit 1 holds the level in the cell itself; with cellsOut, 2 and 4 add its left and lower
        // faces where ground lies beyond them. Ground on both sides gives 7. The right and upper
        // faces belong to the neighbouring cells and are handled in the branch below.
        uint8_t mode = 1;
        if (cellsOut) mode |= ((b & kGroundLeft) ? 2 : 0) | ((b & kGroundBelow) ? 4 : 0);
        add(x, y, mode);
        recorder.AddRect({x * dx, y * dy}, {(x + 1) * dx, (y + 1) * dy}, fill, true);
        // Faces towards cells that are neither ground nor boundary are closed.
        if (!(b & kGroundBelow) && !boundary(c, r - 1)) {
          planeCalls->ActivateCellV(plane, x, y, 0);
          recorder.AddLine({x * dx, y * dy}, {(x + 1) * dx, y * dy}, face);
        }
        if (!(b & kGroundAbove) && !boundary(c, r + 1)) {
          planeCalls->ActivateCellV(plane, x, y + 1, 0);
          recorder.AddLine({x * dx, (y + 1) * dy}, {(x + 1) * dx, (y + 1) * dy}, face);
        }
        if (!(b & kGroundLeft) && !boundary(c - 1, r)) {
          planeCalls->ActivateCellU(plane, x, y, 0);
          recorder.AddLine({x * dx, y * dy}, {x * dx, (y + 1) * dy}, face);
        }
        if (!(b & kGroundRight) && !boundary(c + 1, r)) {
          planeCalls->ActivateCellU(plane, x + 1, y, 0);
          recorder.AddLine({(x + 1) * dx, y * dy}, {(x + 1) * dx, (y + 1) * dy}, face);
        }
      } else if (cellsOut) {
        // A ground cell beside a boundary cell carries the flow across the
        // face between them.
        const uint8_t mode = ((at(c, r - 1) & kGroundAbove) ? 4 : 0) | ((at(c - 1, r) & kGroundRight) ? 2 : 0);
        // Takes the faces the shore cell could not name itself: a ground cell right of a shore
        // cell gets 2, one above a shore cell gets 4, one with both gets 6. Mode 0 means neither,
        // and nothing is added.
        if (mode != 0) add(x, y, mode);
      }
    }
  }
  return true;
}

// Appends to out and keeps what is there. Cells may be left out, so the result can have gaps along
// the line.
void CVelSimulation::GetLineCellElevations(const Kelo::latlon_line_t& line, std::vector<VelCellElevation>& out) {
  VelCellList cells;
  RasterizePolyline(line, cells);
  out.reserve(out.size() + cells.size());
  for (const VelCell& c : cells) {
    double value = 0;
    bool water = false;
    const CVelGridLayer* layer = FindLayer(planeLayers[kLayerGroundLevel], c.i, c.j);
    if (!layer || !layer->Value(c.i, c.j, value)) {
      const Kelo::latlon p = projection->ToLatLon({(c.i + 0.5) * dx, (c.j + 0.5) * dy});
      // Water is asked for only when inland waters are excluded; otherwise the flag stays false
      // and the sample counts as ground.
      if (!groundSources ||
          !groundSources->DemNearest(p, meshPitch.category, meshPitch.level, value, excludeInlandWaters ? &water : nullptr))
        value = kNoTile;
    }
    if (water) continue;
    // A level must lie between -99999 and 100000, both excluded. Exactly -99999 counts as level 0
    // unless waters are excluded, and then the cell is dropped.
    if (value > kNoValue && value < 100000.0)
      out.push_back({c.i, c.j, value});
    else if (value == kNoValue && !excludeWaters)
      out.push_back({c.i, c.j, 0});
  }
}
