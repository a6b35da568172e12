// Calculation domains and mesh data (see calc_domain.h).
#include "calc/conditions/calc_domain.h"

#include <cfenv>
#include <cmath>

#include "calc/conditions/byte_source.h"
#include "calc/conditions/coord_lists.h"
#include "calc/conditions/mesh_data_file.h"
#include "calc/conditions/project.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "kernel/foundation/syslog.h"

namespace {

// The order is part of the contract: a kind's code is its index plus one, and kTerrain and
// kLanduse below repeat two of these codes.
constexpr const char16_t* kKinds[] = {u"terrain", u"roughness", u"porosity", u"permeabilityX", u"permeabilityY",
                                      u"landuse"};
constexpr int kTerrain = 1, kLanduse = 6;

// Nearest integer, halves to even; false when it is no int32.
bool RoundCell(double v, int32_t& out) {
  // Follows the current rounding mode, so halves go to even only under the default one: 2.5 gives
  // 2, 3.5 gives 4.
  const double r = std::nearbyint(v);
  // Written as a negated range test so that a NaN, such as 0 / 0 from a zero origin and a zero
  // cell size, is refused too.
  if (!(r >= double(INT32_MIN) && r <= double(INT32_MAX))) return false;
  out = int32_t(r);
  return true;
}

// The settings' sizes are floats: a float attribute matches at float precision.
bool SameSize(float meshSize, double settingsSize) { return meshSize == float(settingsSize); }

}  // namespace

int VelMeshKindCode(const CKeloString& type) {
  // Codes start at 1 so that 0 can mean no match: "porosity" at index 2 gives 3.
  for (int k = 0; k < 6; ++k)
    if (type.Compare(kKinds[k]) == 0) return k + 1;
  return 0;
}

// ---- CVelMesh ------------------------------------------------------------------------------

void CVelMesh::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeStringAttribute(ctx, attrs, m_type);
  // The type has to be exchanged before this point, since its value decides which flag attribute
  // takes part; the other kinds have neither flag.
  const int code = VelMeshKindCode(m_type.value);
  if (code == kTerrain) ExchangeBoolAttribute(ctx, attrs, m_inlandWatersAsSea);
  else if (code == kLanduse) ExchangeBoolAttribute(ctx, attrs, m_isGLCC);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_data);
}

// A mesh has no extent of its own: the call goes up through the resolution to the domain's
// vertices, and without an owner the range comes back invalidated.
Kelo::latlon_range CVelMesh::GetRange() const {
  if (m_owner) return m_owner->GetRange();
  Kelo::latlon_range range;
  range.invalidate();
  return range;
}

// Dereferences m_owner unchecked, so callers must make sure there is one, as Prepare does. The
// cell size only places the grid on the plane; the number of rows and columns comes from the
// resolution's dims.
VelGridLayerRef CVelMesh::LoadGrid(double cellWidth, double cellHeight, int code) {
  const CVelMeshResolution& res = *m_owner;
  const uint32_t rows = res.m_dims.value.first, columns = res.m_dims.value.second;
  VelGridLayerRef grid(new CVelGridLayer);
  Kelo::stdio_file_ex file;
  bool loaded = false;
  // The origin's second number gives the first row and its first number the first column: 1500
  // with a cell height of 500 gives row 3. RoundCell must fill row0 and col0 before the sums read
  // them, and the sums are 64-bit so that they cannot overflow. The separate limits on rows and
  // columns matter when the origin is negative, where a count too big for int32 could still give a
  // small sum.
  if (!RoundCell(res.m_meshOrigin.value.second / cellHeight, grid->row0) ||
      !RoundCell(res.m_meshOrigin.value.first / cellWidth, grid->col0) ||
      int64_t(grid->row0) + rows > INT32_MAX || int64_t(grid->col0) + columns > INT32_MAX ||
      rows > uint32_t(INT32_MAX) || columns > uint32_t(INT32_MAX)) {
    PrintLog(Kelo::syslog_error, u"%s: the mesh origin or dims lie outside the plane\n", m_data.value.GetString());
  } else if (Project()->OpenDataFile(file, m_data.value)) {
    // One past the last row: row0 3 with 4 rows covers 3 to 6 and gives row1 7.
    grid->row1 = grid->row0 + int32_t(rows);
    grid->col1 = grid->col0 + int32_t(columns);
    CVelFileSource source(file);
    VelDataFault fault;
    if (ReadMeshData(source, rows, columns, grid->grid.values, fault)) {
      grid->grid.rows = int32_t(rows);
      grid->grid.columns = int32_t(columns);
      loaded = true;
    } else {
      LogDataFault(file, fault);
    }
  }
  // A bad origin, a file that did not open and unreadable data all end here, and the partly filled
  // grid is not handed out.
  if (!loaded) {
    SetExitCode(MeshDataExitCode(code));
    return VelGridLayerRef();
  }
  grid->divisor = 1000.0;
  grid->cellWidth = cellWidth;
  grid->cellHeight = cellHeight;
  grid->isGLCC = m_isGLCC.value;
  return grid;
}

// One mesh can serve the plane, the channel-network terrain, both or neither, depending on which
// cell sizes its resolution matches. A mesh that matches neither is no error; a matching one that
// fails to load is.
bool CVelMesh::Prepare(CVelSimulation& sim) {
  const int code = VelMeshKindCode(m_type.value);
  // Checked before the owner, so an unknown type fails even for a mesh that would load nothing.
  // Past this point the code is 1 to 6 and can index the layer lists.
  if (code == 0) {
    PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(VelMsg::invalidMeshType, m_type.value.GetString()).GetString());
    return false;
  }
  if (!m_owner) return true;
  const float size = m_owner->m_meshSize.value;
  VelGridLayerRef planeGrid;
  // A match on either axis is enough. The settings' value is narrowed to float first, because 0.1
  // as a double differs from 0.1 as a float.
  if (SameSize(size, sim.meshSizeX) || SameSize(size, sim.meshSizeY)) {
    planeGrid = LoadGrid(sim.dx, sim.dy, code);
    if (!planeGrid) return false;
    sim.planeLayers[size_t(code)].push_back(planeGrid);
    PrintLog(Kelo::syslog_info, u"%s\n",
             VelMessageText(VelMsg::useMeshForPlane, m_name.value.GetString(), m_owner->m_name.value.GetString())
                 .GetString());
  }
  if ((code == kTerrain || code == kLanduse) && sim.usesWatershedDelineation &&
      (SameSize(size, sim.terrainResolX) || SameSize(size, sim.terrainResolY))) {
    VelGridLayerRef grid;
    // The same grid object may go into both lists, which saves reading the file twice. The cell
    // sizes must be exactly equal, since row0 and col0 depend on them: an origin of 1500 starts at
    // row 3 with cells of 500 but at row 6 with cells of 250.
    if (planeGrid && planeGrid->cellWidth == sim.terrainDx && planeGrid->cellHeight == sim.terrainDy)
      grid = planeGrid;
    else
      grid = LoadGrid(sim.terrainDx, sim.terrainDy, code);
    if (!grid) return false;
    sim.terrainLayers[size_t(code)].push_back(grid);
    PrintLog(Kelo::syslog_info, u"%s\n",
             VelMessageText(VelMsg::useMeshForTerrain, m_name.value.GetString(), m_owner->m_name.value.GetString())
                 .GetString());
  }
  return true;
}

// ---- CVelMeshResolution --------------------------------------------------------------------

void CVelMeshResolution::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeBoolAttribute(ctx, attrs, m_activeFlag);
  ExchangeIntAttribute(ctx, attrs, m_coordMode);
  ExchangeUIntAttribute(ctx, attrs, m_utmZone);
  ExchangeDoubleAttribute(ctx, attrs, m_centerLatitude);
  ExchangeDoublePairAttribute(ctx, attrs, m_meshOrigin);
  ExchangeFloatAttribute(ctx, attrs, m_meshSize);
  ExchangeUIntPairAttribute(ctx, attrs, m_dims);
}

Kelo::latlon_range CVelMeshResolution::GetRange() const {
  if (m_owner) return m_owner->GetRange();
  Kelo::latlon_range range;
  range.invalidate();
  return range;
}

void CVelMeshResolution::Refresh() {
  // The base refresh goes first so that the domain's flag has the last word; without an owner the
  // flag stays as the base left it.
  CVelConditionMgr::Refresh();
  if (m_owner) m_valid = m_owner->IsValid();
}

std::unique_ptr<CVelCondition> CVelMeshResolution::CreateCondition() {
  auto mesh = std::make_unique<CVelMesh>(Project());
  // The mesh reads its size, origin and dims through this pointer. It does not own the resolution,
  // which must therefore outlive it.
  mesh->SetOwner(this);
  return mesh;
}

// ---- CVelCalcDomain ------------------------------------------------------------------------

void CVelCalcDomain::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeBoolAttribute(ctx, attrs, m_inlandWatersAsSea);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeStringAttribute(ctx, attrs, m_gridLineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
}

std::unique_ptr<CVelCondition> CVelCalcDomain::CreateCondition() {
  auto resolution = std::make_unique<CVelMeshResolution>(Project());
  // Gives the resolution the domain from which it takes its range and, in Refresh, its valid flag.
  resolution->SetOwner(this);
  return resolution;
}

// ---- CVelCalcDomainMgr ---------------------------------------------------------------------

void CVelCalcDomainMgr::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeStringAttribute(ctx, attrs, m_gridLineStyle);
}

std::unique_ptr<CVelCondition> CVelCalcDomainMgr::CreateCondition() {
  auto domain = std::make_unique<CVelCalcDomain>(Project());
  domain->SetOwner(this);
  return domain;
}
