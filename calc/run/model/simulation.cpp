// The simulation context: construction, options, the engine's creation and
// the set-up before the loop.
#include "calc/run/model/simulation.h"

#include <cmath>

#include "calc/run/model/engine_callbacks.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/messages.h"

namespace {

// Mode 1 alone selects latitude-longitude; any other value, 0 included, gives UTM.
std::unique_ptr<Projection::IProjection> MakeProjection(int32_t coordMode, const Kelo::latlon& origin) {
  if (coordMode == 1) return std::make_unique<Projection::CLatLon>(origin);
  return std::make_unique<Projection::CUtm>(origin);
}

// Maps the flat index r * 32 + c to a row-by-row index among the 30 x 30 interior cells: r = 2, c
// = 3 (index 67) gives 30 + 2 = 32, and r = 30, c = 30 (index 990) gives 899. The outer ring gives
// -1, so test the sign before using the result as an index.
std::array<int32_t, 1024> BuildUnitCellTable() {
  std::array<int32_t, 1024> table;
  for (int r = 0; r < 32; ++r)
    for (int c = 0; c < 32; ++c)
      table[size_t(r * 32 + c)] = (r >= 1 && r <= 30 && c >= 1 && c <= 30) ? (r - 1) * 30 + (c - 1) : -1;
  return table;
}

// An absent value leaves the field as it stands, even if an earlier ApplyOptions changed it; the
// fields set through value_or go back to their default instead.
template <class T>
void Take(T& field, const std::optional<T>& value) {
  if (value) field = *value;
}

}  // namespace

// The factory destroys the terrain it still points to, so code that takes the terrain over has to
// clear the pointer.
CTerrainFactory::~CTerrainFactory() {
  if (terrain) FcChannelNetTerrain_Destroy(terrain);
}

const std::array<int32_t, 1024>& CVelSimulation::UnitCellTable() {
  static const std::array<int32_t, 1024> table = BuildUnitCellTable();
  return table;
}

CVelSimulation::CVelSimulation() : CVelSimulation(nullptr, 0, Kelo::latlon(), nullptr, nullptr, nullptr) {}

// Members are initialised in the order of their declaration: m_projectionObject and m_noDrawingSet
// are declared ahead of projection and recorder, which refer to them. Keep that order when moving
// fields.
CVelSimulation::CVelSimulation(const IVelGroundSources* sources, int32_t coordMode, const Kelo::latlon& origin,
                               const LandUseTableSet* rows, CVelLogWriter* mainWriter, CVelLogWriter* drawingWriter)
    : m_projectionObject(MakeProjection(coordMode, origin)),
      projection(m_projectionObject.get()),
      logWriter(mainWriter),
      groundSources(sources),
      landuseRows(rows),
      recorder(*m_projectionObject, drawingWriter ? *drawingWriter : m_noDrawingSet) {
  outlineColors[0] = {0, 0, 128, 128};
  outlineColors[1] = {0, 128, 0, 128};
  outlineColors[2] = {128, 0, 0, 128};
  outlineColors[3] = {0, 128, 128, 128};
  UnitCellTable();
}

CVelSimulation::~CVelSimulation() {
  // The river adapters go before the engine objects they name.
  cachedRivers.clear();
  // Cleared by hand because the member itself would be destroyed only after this body, when the
  // controller is already gone.
  rivers.adapters.clear();
  // The controller deletes every engine object registered with it.
  FcCtrl_Destroy(ctrl);
  ctrl = nullptr;
  plane = nullptr;
  channelNet = nullptr;
  assimCtrl = nullptr;
}

// Has to run before CreateEngine, which hands the cell sizes, time-step range and plane options
// set here to the engine.
void CVelSimulation::ApplyOptions(const VelProjectOptions& p, const CVelCalcSettings& s, bool flushEach) {
  const Projection::PlanePoint mesh = projection->ToPlaneSize({s.meshSize, s.meshSize});
  dx = mesh.x;
  dy = mesh.y;
  const Projection::PlanePoint terrain = projection->ToPlaneSize({s.terrainResolX, s.terrainResolY});
  terrainDx = terrain.x;
  terrainDy = terrain.y;
  meshSizeX = meshSizeY = s.meshSize;
  terrainResolX = s.terrainResolX;
  terrainResolY = s.terrainResolY;

  Take(useMainRiverWaterLevelWithHq, p.useMainRiverWaterLevelWithHq);
  Take(useDrainageWaterLevelWithHq, p.useDrainageWaterLevelWithHq);
  Take(weirGlevMode, p.weirGlevMode);
  Take(enableBackwardCompatibleLeveeIndexes, p.enableBackwardCompatibleLeveeIndexes);
  Take(enableBackwardCompatibleUseHq, p.enableBackwardCompatibleUseHq);
  Take(sideOverFlowCoefThetaMode, p.sideOverFlowCoefThetaMode);
  Take(equationMode, p.equationMode);
  // The sign carries the switch: absent is 0.001 with the switch off, and a
  // negative value given in the project turns it off too.
  planeDepthValidMin = p.planeDepthValidMin.value_or(-0.001f);
  // -1 means no stop time: CreateEngine passes the time on only from 0 upwards, so a given 0
  // counts as a real time.
  stopCalcEqMotTime = p.stopCalcEqMotTime.value_or(-1.0f);
  Take(riverConnectionMode, p.riverConnectionMode);
  Take(enablePRConn, p.enablePRConn);
  Take(coefDragBuilding, p.coefDragBuilding);
  speedMax = p.speedMax.value_or(FLT_MAX);
  Take(excludeWaters, p.excludeWaters);
  Take(excludeInlandWaters, p.excludeInlandWaters);
  Take(useLanduseDrainage, p.useLanduseDrainage);
  Take(landuseDrainageTimeEnabled, p.landuseDrainageTimeEnabled);
  Take(landuseInitialAbstractionEnabled, p.landuseInitialAbstractionEnabled);
  usesWatershedDelineation = p.usesWatershedDelineation;
  Take(initialPrecip, p.initialPrecip);
  Take(precipCorrectionFactor, p.precipCorrectionFactor);
  Take(truncateByDrainGlev, p.truncateByDrainGlev);
  Take(maxCatchmentSize, p.maxCatchmentSize);
  Take(useThreeLayerModel, p.useThreeLayerModel);
  Take(calcBuildingSweptAwayIndex, p.calcBuildingSweptAwayIndex);
  Take(logBuildingSweptAwayIndex, p.logBuildingSweptAwayIndex);
  Take(allowNegativeWaterDepth, p.allowNegativeWaterDepth);

  logInterval = s.logInterval;
  layer1Depth = s.layer1Depth;
  coefPermeability21 = s.coefPermeability21;
  layer2Depth = s.layer2Depth;
  layer2CoefPermeability = s.layer2CoefPermeability;
  layer3Ebot = s.layer3Ebot;
  // Needs usesWatershedDelineation as taken from the project above; the setting alone does not
  // turn saving on.
  saveRiverState = s.calcInitialState && usesWatershedDelineation;
  flushEachOutput = flushEach;
  terrainCacheFolder = s.terrainCacheFolder;
  simLogFolder = Kelo::to_utf8(s.simLogFolder.c_str());

  // A positive time step pins the plane and river ranges to one value: 0.5 makes all four limits
  // 0.5. Zero or less keeps the ranges, and the channel range is untouched either way.
  if (s.timestep > 0) {
    planeDtMin = planeDtMax = riverDtMin = riverDtMax = s.timestep;
    CKeloString value;
    value.Format(u"%.*g", 6, double(s.timestep));
    PrintLog(Kelo::syslog_info, u"%s\n", VelMessageText(VelMsg::usingTimestep, value.GetString()).GetString());
  }
}

// A false return after the controller is made leaves ctrl set, and the destructor then destroys
// it.
bool CVelSimulation::CreateEngine() {
  if (groundSources) {
    // The finer of the two axes picks the pitch: terrain resolutions of 10 and 25 ask for 10.
    meshPitch = groundSources->GetPitchInfo(float(std::min(meshSizeX, meshSizeY)));
    terrainPitch = groundSources->GetPitchInfo(float(std::min(terrainResolX, terrainResolY)));
  }
  FcCtrl_SetPrintLogCallback(&VelEnginePrintLog);
  ctrl = FcCtrl_Create();
  if (!ctrl) return false;
  const DrawHandlers handlers = VelDrawHandlers(this);
  FcCtrl_SetDrawHandlers(&handlers);
  plane = FcPlane_Create(ctrl);
  if (!plane) return false;
  FcPlane_SetDxy(plane, dx, dy);
  FcPlane_SetDtRange(plane, planeDtMax, planeDtMin);
  // Splits the signed value into depth and switch: -0.001 gives 0.001 with false, 0.002 gives
  // 0.002 with true, and 0 counts as off.
  FcPlane_SetDepthValidMin(plane, std::fabs(planeDepthValidMin), planeDepthValidMin > 0);
  FcPlane_Configurate(plane);
  // The pointer goes in as IVelEngineClient, so a callback must read it back as that type and not
  // as CVelSimulation.
  FcPlane_SetCallbackUserData(plane, static_cast<IVelEngineClient*>(this));
  FcPlane_SetCallbackGetGroundData(plane, &OnGetPlaneGroundData);
  FcPlane_SetCallbackGetGroundDataAhead(plane, &OnGetPlaneGroundDataAhead);
  FcPlane_SetEquationMode(plane, equationMode);
  if (stopCalcEqMotTime >= 0) FcPlane_SetTimeOfStopCallingCalcEqMotAnyMore(plane, stopCalcEqMotTime);
  FcPlane_SetCoefDragBuilding(plane, coefDragBuilding);
  FcPlane_SetSpeedMax(plane, speedMax);
  FcPlane_SetEnableIndependentGammaXY(plane, true);
  if (calcBuildingSweptAwayIndex) FcPlane_SetEnableBuildingSweptAwayIndex(plane, true);
  if (logBuildingSweptAwayIndex) FcPlane_SetLogBuildingSweptAwayIndex(plane, true);
  // With negative depths allowed, which is the default, the limit is the lowest finite float;
  // otherwise it is 100. Plane and rivers get the same value.
  const float cfl = allowNegativeWaterDepth ? -FLT_MAX : 100.0f;
  FcPlane_SetCflMinStepsToZero(plane, cfl);
  FcRiver_SetCflMinStepsToZero(nullptr, cfl);
  return true;
}

// Runs the steps in a fixed order and returns false at the first one that may stop the run.
// hashSetup and prepareOverlays have no result to check.
bool CVelSimulation::PrepareRun(const VelPrepareSteps& steps) {
  // One factory passes through hashSetup, connectRivers and loadOrBuildTerrainCache, so the digest
  // builds up from step to step. A terrain still held in it is destroyed on every return.
  CTerrainFactory factory;
  if (steps.hashSetup) steps.hashSetup(*this, factory);
  if (steps.connectRivers && !steps.connectRivers(*this, factory)) return false;
  if (steps.prepareOverlays) steps.prepareOverlays(*this);
  if (steps.loadRiverState) steps.loadRiverState(*this);
  if (steps.loadOrBuildTerrainCache && !steps.loadOrBuildTerrainCache(*this, factory)) return false;
  // Comes after the river and overlay steps, so that what they drew into the recorder is included.
  // Without a log writer the drawings are skipped and the set-up goes on.
  if (logWriter && !WriteStaticDrawings(recorder, *logWriter)) return false;
  // Unjoined storages have no engine objects to report: join them here
  // unless a test replaces the step.
  if (!(steps.writeBasins ? steps.writeBasins(*this) : WriteBasins())) return false;
  if (!(steps.writeStorages ? steps.writeStorages(*this) : WriteStorages())) return false;
  return WritePlaneUnits(steps.listWetUnits);
}
