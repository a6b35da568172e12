#pragma once
// Floor 3 of the run, model/: the simulation context and its set-up over the engine, ground and terrain.
// The simulation context of one calculation: everything the conditions and
// the time loop need to reach the engine (handles, projection, ground data,
// options, layer lists, precipitation sources, the draw recorder). Conditions
// receive it in their Prepare, Build and time-loop operations; the engine
// calls back into it (engine_callbacks.h).
#include <array>
#include <cfloat>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/projection.h"
#include "calc/geometry/embankment_faces.h"
#include "calc/geometry/fill_band.h"
#include "calc/geometry/mesh_cells.h"
#include "calc/geometry/river_lines.h"
#include "calc/run/model/cache_updater.h"
#include "calc/run/model/engine_callbacks.h"
#include "calc/run/model/ground_sources.h"
#include "calc/run/model/plane_calls.h"
#include "calc/run/model/precip_handler.h"
#include "calc/run/model/river_adapters.h"
#include "calc/run/model/water_tally.h"
#include "calc/run/sets/draw_recorder.h"
#include "calc/run/sets/grid_layer.h"
#include "calc/run/sets/log_writer.h"
#include "calc/run/sets/plane_output.h"
#include "kernel/foundation/bitvec.h"
#include "kernel/foundation/md5.h"
#include "kernel/foundation/pathname.h"
#include "Flowcore.h"

// The folder of a DEM dataset's tiles as a user finds it: its "location"
// beside the dataset file.
CKeloString VelDatasetTilesFolder(const Kelo::pathname& dataset);

class CVelSimulation;
class CVelCondition;
class CVelReservoirBase;
class CVelWaterGauge;
class IVelCachedRiver;
struct CVelCalcSettings;
struct LandUseRow;
struct LandUseTableSet;

// The project attributes the context takes; unset ones keep the defaults.
struct VelProjectOptions {
  std::optional<bool> useMainRiverWaterLevelWithHq, useDrainageWaterLevelWithHq;
  std::optional<int32_t> weirGlevMode;
  std::optional<bool> enableBackwardCompatibleLeveeIndexes, enableBackwardCompatibleUseHq;
  std::optional<int32_t> sideOverFlowCoefThetaMode;
  std::optional<int32_t> equationMode;
  std::optional<float> planeDepthValidMin;
  std::optional<float> stopCalcEqMotTime;
  std::optional<int32_t> riverConnectionMode;
  std::optional<bool> enablePRConn;
  std::optional<float> coefDragBuilding;
  std::optional<float> speedMax;
  std::optional<bool> excludeWaters, excludeInlandWaters, useLanduseDrainage, landuseDrainageTimeEnabled,
      landuseInitialAbstractionEnabled;
  std::optional<double> initialPrecip;
  std::optional<double> precipCorrectionFactor;
  std::optional<bool> truncateByDrainGlev;
  std::optional<int32_t> maxCatchmentSize;
  std::optional<bool> useThreeLayerModel;
  std::optional<bool> calcBuildingSweptAwayIndex, logBuildingSweptAwayIndex, allowNegativeWaterDepth;
  // True when some top-level condition uses watershed delineation.
  bool usesWatershedDelineation = false;
};

// A river's connection cell at a channel-network drain, registered by the
// river adapters that use watershed delineation.
struct VelThreeLayerRow {
  double layer1Depth, coefPermeability21, layer2Depth, layer2CoefPermeability, layer3Ebot, distanceLimit;
};
struct VelDelineationDrain {
  int32_t drainId = -1;
  int32_t riverId = -1;
  double distance = 0;       // along the river
  bool delineationOn = false;
  const std::vector<VelThreeLayerRow>* parameters = nullptr;  // sorted by distance limit
  double x = 0, y = 0;       // plane position given to the terrain analysis
};

// A cell of a line with the ground elevation at its centre.
struct VelCellElevation {
  int32_t i = 0;
  int32_t j = 0;
  double elevation = 0;
  bool operator==(const VelCellElevation&) const = default;
};

// A gauge point that samples the precipitation handlers covering it; current
// is the index of the pair in force, -1 for none yet.
struct VelRainGauge {
  CVelWaterGauge* gauge = nullptr;
  std::vector<std::pair<IVelPrecipHandler*, int32_t>> pairs;
  int32_t current = -1;
};

// A watershed area that restricts the channel-network terrain.
struct VelWatershedArea {
  double x0, y0, x1, y1;  // plane bounding box
  std::vector<Projection::PlanePoint> polygon;
};

// A detention basin or a river dam as an engine storage: the storage model
// and its one water-level gauge, both set when it is joined to its rivers.
struct VelStorageRecord {
  CVelReservoirBase* condition = nullptr;  // not owned
  BldgZero::CBldgZeroSim* storage = nullptr;
  BldgZero::CBldgZeroWaterLevelGauge* gauge = nullptr;
};

// The set-up run before the loop holds one: the digest of everything that
// shapes the terrain and the channel-network terrain it may build.
struct CTerrainFactory : CCacheUpdater {
  Kelo::MD5_CTX md5;
  ChannelNet::CTerrain* terrain = nullptr;
  CTerrainFactory() { Kelo::MD5Init(&md5); }
  ~CTerrainFactory() override;
  void Write(const void* data, uint64_t n) override { Kelo::MD5Update(&md5, data, n); }
  CTerrainFactory(const CTerrainFactory&) = delete;
  CTerrainFactory& operator=(const CTerrainFactory&) = delete;
};

// Steps of the set-up that later parts of the run provide; an empty step
// succeeds.
struct VelPrepareSteps {
  std::function<void(CVelSimulation&, CTerrainFactory&)> hashSetup;
  std::function<bool(CVelSimulation&, CTerrainFactory&)> connectRivers;  // Connect and WriteGeometry
  std::function<void(CVelSimulation&)> prepareOverlays;
  std::function<bool(CVelSimulation&)> loadRiverState;                   // its result does not stop the run
  std::function<bool(CVelSimulation&, CTerrainFactory&)> loadOrBuildTerrainCache;
  std::function<bool(CVelSimulation&)> writeBasins;    // empty: WriteBasins
  std::function<bool(CVelSimulation&)> writeStorages;  // empty: WriteStorages
  std::function<bool(CVelSimulation&)> listWetUnits;                     // before the plane units are written
};

class CVelSimulation : public IVelEngineClient {
 public:
  // A context without datasets or log sets (checks and tests).
  CVelSimulation();
  CVelSimulation(const IVelGroundSources* sources, int32_t coordMode, const Kelo::latlon& origin,
                 const LandUseTableSet* landuseRows, CVelLogWriter* logWriter, CVelLogWriter* drawingWriter);
  ~CVelSimulation();
  CVelSimulation(const CVelSimulation&) = delete;
  CVelSimulation& operator=(const CVelSimulation&) = delete;

  // The project's and the settings' values; flushEachOutput from the command line.
  void ApplyOptions(const VelProjectOptions& project, const CVelCalcSettings& settings, bool flushEachOutput);
  bool CreateEngine();
  bool PrepareRun(const VelPrepareSteps& steps = {});
  // The set-up byte stream that keys the terrain cache (terrain_cache.cpp);
  // HashAll adds the rivers' watershed inputs and is false when the sink threw.
  void HashSetup(CCacheUpdater& sink);
  bool HashAll(CCacheUpdater& sink);

  // What the engine's calls ask (engine_callbacks.h).
  CVelDrawRecorder& DrawRecorder() override { return recorder; }
  const char* DrawContext() const override { return simLogFolder.c_str(); }
  double PrecipitationRate(int32_t id) override;
  bool TakePrecipitationUpdate() override;
  int32_t CellPrecipitationId(int32_t i, int32_t j) override;

  // Ground data (the engine's requests).
  bool GetGroundData(double x, double y, const VelPlaneGround& record) override;
  // Works out beforehand what of the unit's ground data no other unit's
  // lookups bear on, for its GetGroundData to take: the latitude and
  // longitude of its cell centres, and which of them have no land-use tile
  // when asked afresh. The lookups themselves stay in GetGroundData: the
  // caches' last tile carries from one unit to the next, and the units must
  // meet them in the order they are made.
  void PrepareGroundData(double x, double y) override;
  // A warning, once, when most interior cells described so far inside the
  // domain lie on no elevation tile (such cells are sinks without a word
  // otherwise), saying whether listed tiles could not be read.
  void WarnOnceIfGroundMissing();
  // No plane cell described so far found ground data while the dataset
  // lists tiles it could not read: its elevation tiles are missing or
  // unreadable, and the run would compute nothing. (A dataset that lists no
  // tiles there leaves a plane of sinks by the project's own choice.)
  bool AllGroundMissing() const;
  // A warning naming the tile files that the dataset lists but that could
  // not be read, each once (the loader's own line for every failed lookup
  // stays out of the console).
  void NameMissingTiles();
  bool GetTerrainGroundData(double x, double y, const TerrainGroundData& record) override;
  void GetElevationBlock(double x, double y, float* levels);
  const LandUseRow* FindLayerRow(const VelLayerList& list, int32_t i, int32_t j) const;

  // What the water tally reads at an advance.
  VelTallyInputs TallyInputs();

  // The channel network.
  bool CreateChannelNetwork(bool reconfigure);
  void DrawDrains();
  void SetChannelParameters();
  bool WritePlaneUnits(const std::function<bool(CVelSimulation&)>& listWetUnits = {});
  bool WriteChannelNetwork();
  bool WriteCatchments();
  // One step's channel depths, appended to the bytes of the step's block.
  bool WriteChannelDepths(std::vector<uint8_t>& out);

  // One output step: a block of the result set and its index entry
  // (step_outputs.cpp).
  bool WriteStepOutputs(int64_t simTime, int64_t wallMs);
  // Before the loop: joins the basins (dams) to their rivers, drops the ones
  // that cannot be joined and records the rest (storage_outputs.cpp).
  bool WriteBasins();
  bool WriteStorages();

  // Precipitation.
  void AddPrecipHandler(IVelPrecipHandler* handler);
  int32_t GetPrecipId(const Kelo::latlon& p);
  void UpdateRainGauges();
  void SetPrecipUpdated() { precipUpdated = true; }
  void SetPrecipHandlersChanged() { gaugesChanged = true; }
  void AddRainGauge(CVelWaterGauge* gauge, const Kelo::latlon& p);
  // The rain on one plane cell, through planeCalls; counted for the balance.
  void SetCellPrecip(int32_t i, int32_t j, float mmPerHour);
  // One rate on every cell of the list, in its order. A list set again at
  // every advance carries a stamp from NewCellsStamp() that the owner renews
  // whenever the list changes: the engine and the balance then know it again
  // without comparing its cells. 0: compared.
  void SetCellsPrecip(const VelCellList& cells, float mmPerHour, uint64_t cellsStamp = 0);
  static uint64_t NewCellsStamp();
  // Appends the current rate of each gauge's source in force to its series,
  // at the source's own time for the engine time t (seconds).
  void SampleRainGauges(int64_t simTime, double t);

  // Plane operations for conditions (plane_operations.cpp): cells, lines and
  // values as the conditions hold them, turned into engine calls through
  // planeCalls and into draw records.
  // Shares q equally among the cells; nothing for no cells.
  void AddQaVar(const VelCellList& cells, float q);
  // A tunnel from the first to the last point, the mode set on both ends:
  // the first end's index, the engine's negative result, or -1 when the line
  // is shorter than two points or the size is not positive or wider than a
  // cell (metres).
  int32_t AddTunnel(const Kelo::latlon_line_t& line, double width, double height, uint32_t mode);
  // One wall line through the points with their heights; fewer than two
  // points add nothing and give their count, else 0.
  int32_t AddWalls(const CVelLatLonValuesLine& points);
  // Sets the ground level of each cell and outlines them in the face colour.
  void SetGroundLevels(const std::vector<VelFillCell>& cells);
  // Every edge that belongs to exactly one of the cells, as lines.
  void DrawCellOutline(const VelCellList& cells, VelColor color);
  // Fixed-water-level boundary cells where the area's cells without ground
  // meet its ground cells; false only when the area spans too many cells
  // (logged, naming the owner).
  bool AddFixedWaterLevelLine(const Kelo::latlon_line_t& area, bool completeLand, bool inlandWatersAsLand,
                              bool closeBoundary, float level, std::vector<int32_t>& indexes,
                              std::vector<VelCell>* cellsOut, const CVelCondition* owner = nullptr);
  // The cells the line crosses, once each, with usable ground (appended).
  void GetLineCellElevations(const Kelo::latlon_line_t& line, std::vector<VelCellElevation>& out);

  // The drawing colours of the conditions.
  VelColor AreaColor() const { return outlineColors[0]; }
  VelColor FaceColor() const { return outlineColors[1]; }
  VelColor SewerColor() const { return outlineColors[2]; }

  const Projection::IProjection& Proj() const { return *projection; }

  // Mesh geometry: lines and polygons to cells of the plane mesh.
  VelMeshGrid Grid() const { return VelMeshGrid(dx, dy, *projection); }
  void RasterizeSegment(const PlanePoint& p1, const PlanePoint& p2, VelCellSet& cells) const {
    ::RasterizeSegment(dx, dy, p1, p2, cells);
  }
  void RasterizePolyline(const Kelo::latlon_line_t& line, VelCellList& out) const {
    Grid().RasterizePolyline(line, out);
  }
  void RasterizePolylineAlt(const Kelo::latlonalt_line_t& line, VelCellList& out) const {
    Grid().RasterizePolylineAlt(line, out);
  }
  // False, with no cells and an error in the log naming the owner, when the
  // polygon covers more cells than a plane can hold (kVelMaxPolygonCells).
  bool RasterizePolygon(const Kelo::latlon_line_t& polygon, VelCellList& out, VelCellRange* range = nullptr,
                        const CVelCondition* owner = nullptr) const;
  // Logs that the owner's area covers more than `limit` cells.
  void LogTooManyCells(const CVelCondition* owner, int64_t limit) const;
  // Logs that the owner's sea area has no cell beside its land (counts of
  // its no-ground and ground cells).
  void LogNoShore(const CVelCondition* owner, int64_t sea, int64_t land) const;
  // Logs that the owner's area holds no cell at a level, and why ("takes in
  // no cell of the plane (...)").
  void LogHoldsNoCell(const CVelCondition* owner, const CKeloString& why) const;
  // Whether a cell lies inside the domain a domain boundary draws (every
  // cell when there is none).
  bool InDomain(int32_t i, int32_t j) const {
    if (domainMask.Empty()) return true;
    return i >= domainMask.i0 && i < domainMask.i1 && j >= domainMask.j0 && j < domainMask.j1 &&
           domainMask.bits.test(size_t(int64_t(j - domainMask.j0) * domainMask.stride + (i - domainMask.i0)));
  }
  // The plane polyline of a lat/lon line through the projection.
  void ProjectLine(const Kelo::latlon_line_t& line, std::vector<PlanePoint>& out) const {
    ::ProjectLine(*projection, line, out);
  }
  void RasterizeEmbankment(const Kelo::latlon_line_t& line, std::vector<EmbankSegmentFaces>& segments) const {
    RasterizeEmbankmentPoints(dx, dy, Grid().Project(line), segments);
  }
  void RasterizeFill(const std::vector<VelFillPoint>& points, double width, std::vector<VelFillCell>& out) const {
    ::RasterizeFill(Grid(), points, width, out);
  }
  void RasterizeFillSegment(const VelFillPlanePoint& p1, const VelFillPlanePoint& p2, double width,
                            VelFillHeightMap& map) const {
    ::RasterizeFillSegment(dx, dy, p1, p2, width, map);
  }
  void FillBendWedge(const VelFillPlanePoint& p0, const VelFillPlanePoint& p1, const VelFillPlanePoint& p2, int32_t h,
                     VelFillHeightMap& map) const {
    ::FillBendWedge(dx, dy, p0, p1, p2, h, map);
  }
  // The interior index of each cell of a 32 x 32 unit (-1 for the halo).
  static const std::array<int32_t, 1024>& UnitCellTable();

  // Sizes (projection units and metres).
  double dx = 50, dy = 50, terrainDx = 50, terrainDy = 50;
  double meshSizeX = 50, meshSizeY = 50, terrainResolX = 50, terrainResolY = 50;
 private:
  std::unique_ptr<Projection::IProjection> m_projectionObject;
  CVelLogWriter m_noDrawingSet;  // stands in when the run has no drawing set

 public:
  const Projection::IProjection* projection;
  double maxAdvance = 1.0;
  float planeDtMin = 1e-6f, planeDtMax = 1.0f;
  float riverDtMin = 1e-6f, riverDtMax = 16.0f;
  float traverseParam = 0.1f;
  // Seconds between updates of the plane-river links; no input sets it.
  float linkUpdateInterval = 0;
  bool useMainRiverWaterLevelWithHq = false, useDrainageWaterLevelWithHq = false;
  int32_t weirGlevMode = 0;
  bool enableBackwardCompatibleLeveeIndexes = false, enableBackwardCompatibleUseHq = false;
  int32_t sideOverFlowCoefThetaMode = 0;
  float channelDtMin = 1e-6f, channelDtMax = 64.0f;
  int32_t equationMode = 2;
  float planeDepthValidMin = -0.001f;  // the sign carries the switch
  float stopCalcEqMotTime = -1;
  int32_t logInterval = 60;
  int32_t riverConnectionMode = 0;
  bool enablePRConn = true;
  float coefDragBuilding = 0.383f;
  float speedMax = FLT_MAX;
  bool excludeWaters = false, excludeInlandWaters = false, useLanduseDrainage = false,
       landuseDrainageTimeEnabled = false, landuseInitialAbstractionEnabled = false;
  bool usesWatershedDelineation = false;
  double initialPrecip = 0;
  double precipCorrectionFactor = 1.0;
  bool truncateByDrainGlev = false;
  int32_t maxCatchmentSize = 62500;
  bool useThreeLayerModel = false;
  double layer1Depth = 0.037, coefPermeability21 = 6.0, layer2Depth = 0.081, layer2CoefPermeability = 0.065,
         layer3Ebot = 0.1;
  bool writeChannelDepths = true;
  bool saveRiverState = false;
  // "no-buffering": every block is flushed in any case, so that a run
  // killed outright keeps its finished steps; kept for what it was asked.
  bool flushEachOutput = false;
  bool calcBuildingSweptAwayIndex = false, logBuildingSweptAwayIndex = false, allowNegativeWaterDepth = true;
  Kelo::pathname terrainCacheFolder;
  Kelo::pathname terrainCacheFile;  // the cache this run loaded or saved
  std::string simLogFolder;  // 8-bit: handed to the engine
  CVelLogWriter* logWriter = nullptr;
  bool outputFailed = false;

  Flowcore::CCtrl* ctrl = nullptr;
  FcPlaneHandle* plane = nullptr;
  ChannelNet::CChannelNetSim* channelNet = nullptr;
  Flowcore::CAssimCtrl* assimCtrl = nullptr;

  std::array<VelLayerList, kLayerCount> planeLayers;
  std::array<VelLayerList, kLayerCount> terrainLayers;
  std::vector<IVelPrecipHandler*> precipHandlers;
  using PrecipArea = std::vector<std::pair<IVelPrecipHandler*, int32_t>>;
  std::map<PrecipArea, int32_t> precipAreas;
  std::vector<std::pair<IVelPrecipHandler*, int32_t>> precipById;
  std::vector<VelWatershedArea> watershedAreas;
  // Detention basins and river dams that announced themselves in their
  // Build; the ones left after PrepareRun report at every output step.
  std::vector<VelStorageRecord> basins;
  std::vector<VelStorageRecord> storages;
  std::vector<VelRainGauge> rainGauges;
  std::vector<VelDelineationDrain> delineationDrains;
  // The river adapters as the cache and river-state files see them, in list
  // order (not owned).
  std::vector<IVelCachedRiver*> cachedRivers;
  bool running = false;
  bool precipUpdated = false;
  bool gaugesChanged = false;

  const IVelGroundSources* groundSources = nullptr;
  VelPitchInfo meshPitch, terrainPitch;
  const LandUseTableSet* landuseRows = nullptr;
  bool unitsRecorded = false;
  // Interior cells inside the domain that the ground data described, and
  // those of them without ground data (no elevation tile or value).
  int64_t groundCellsDescribed = 0, groundCellsMissing = 0;
  // Cells inside the domain whose DEM sample has no value.
  int64_t groundCellsNoData = 0;
  bool groundMissingWarned = false;
  std::set<std::u16string> unreadTilesNamed;
  CVelDrawRecorder recorder;
  CVelPlaneOutput planeOutput;

  // Calculation-domain mask: cells (i0..i1, j0..j1), one bit per cell.
  struct DomainMask {
    int32_t i0 = 0, j0 = 0, i1 = 0, j1 = 0;
    Kelo::bitvec bits;
    int32_t stride = 0;
    bool Empty() const { return i0 == i1 || j0 == j1; }
  } domainMask;
  VelColor outlineColors[4];
  // The engine's plane functions the conditions call; tests install others.
  const VelPlaneCalls* planeCalls = &VelEnginePlaneCalls();
  // River adapters and the rain gauges of the rivers.
  CVelRiverRun rivers;
  // The water put in and let out, for the closing summary.
  VelWaterTally water;

 private:
  // Land-use row of a point: the layer grid first, else the land-use data.
  // missingAfresh: the land-use data has no tile there when asked afresh.
  const LandUseRow* LanduseRowAt(const VelLayerList& list, int32_t i, int32_t j, const Kelo::latlon& p,
                                 int32_t category, bool missingAfresh = false) const;
  double DemAt(const Kelo::latlon& p, const VelPitchInfo& pitch, bool askWater) const;
  // The latitude and longitude of a mesh cell's centre.
  Kelo::latlon MeshCellCentre(int32_t i, int32_t j) const;
  // The class of an area cell for AddFixedWaterLevelLine.
  uint8_t GroundClass(int32_t i, int32_t j, uint8_t noGround, bool inlandWatersAsLand) const;
  bool WriteGroundRecords(int32_t i0, int32_t j0, const float* levels, const uint8_t* bits);

  // Guards the precipitation tables: terrain workers ask for ids.
  std::mutex m_precipLock;

  // What PrepareGroundData worked out for units told ahead, by their first
  // cell, until taken.
  struct GroundAhead {
    std::array<Kelo::latlon, 1024> centres;
    std::array<bool, 1024> landuseMissing;
  };
  std::unique_ptr<GroundAhead> TakeGroundAhead(int32_t i0, int32_t j0);
  std::mutex m_aheadLock;
  std::unordered_map<uint64_t, std::unique_ptr<GroundAhead>> m_groundAhead;
};
