#pragma once
// The water the run puts into the model and takes out of it, counted on this
// side of the engine for the closing summary's balance: the rain set on plane
// cells and on the channel network's catchments, the inflow series of the
// rivers, and what leaves through open river ends.
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "calc/conditions/value_forms.h"
#include "calc/run/model/precip_handler.h"
#include "Flowcore.h"

class IVelEngineClient;

// What an advance of the tally reads of the simulation context, handed down
// by the context at each advance (CVelSimulation::TallyInputs).
struct VelTallyInputs {
  FcPlaneHandle* plane = nullptr;
  ChannelNet::CChannelNetSim* channelNet = nullptr;
  IVelEngineClient* engine = nullptr;  // asked the rain of the catchments
  double dx = 0, dy = 0, terrainDx = 0, terrainDy = 0;
  double precipCorrectionFactor = 1;
  bool saveRiverState = false;
  const std::map<std::vector<std::pair<IVelPrecipHandler*, int32_t>>, int32_t>* precipAreas = nullptr;
  const std::vector<IVelPrecipHandler*>* precipHandlers = nullptr;
};

// Piecewise-linear series as the engine reads it: the first value before the
// first time, the last after the last.
double VelSeriesIntegral(const CVelPairTable& series, double t0, double t1);

class VelWaterTally {
 public:
  // What the plane does with the water of its interior cells, as the ground
  // data gave it: the cell holds water (valid, not a sink), or takes water
  // out (a sink, or a land-use drainage rate).
  // The plane may close a cell after its ground data (kClosedByPlane): a
  // river's bed, a cell all but covered by buildings.
  enum CellKind : uint8_t { kHolds = 1, kTakesOut = 2, kClosedByPlane = 4 };
  // One 32 x 32 ground record whose first (halo) cell is (i0, j0).
  void NoteUnitCells(int32_t i0, int32_t j0, const uint8_t* valid, const float* negativeInflow);
  // Cells the ground data has not described yet count as holding water.
  uint8_t CellKindAt(int32_t i, int32_t j) const;
  // Cells that take water out (sinks, drainage), among the described ones.
  int64_t CellsTakingOut() const { return m_takingOut; }
  // The cells the plane closed, read from its units: rain set there counts
  // as rain but never enters the model.
  void NotePlaneCells(FcPlaneHandle* plane);

  // The rain on a plane cell from now on, m3/s, kept by the cell's unit.
  void SetCellRain(int32_t i, int32_t j, double cubicMetresPerSecond);
  // The same rate on `count` cells given as (i, j) pairs, such as an area's
  // rain set again at every advance; cellsStamp as for
  // CVelSimulation::SetCellsPrecip.
  void SetCellsRain(const int32_t* cells, size_t count, double cubicMetresPerSecond, uint64_t cellsStamp = 0);
  // Rain on cells that hold water or take it out (sinks), on cells the plane
  // closed, and on cells that hold none (outside the calculation domain).
  double PlaneRainRate() const { return m_planeRainRate; }
  double ClosedCellRainRate() const { return m_closedRainRate; }
  double NotTakenRainRate() const { return m_notTakenRainRate; }

  // An inflow series of a river (seconds since the start, m3/s).
  void AddInflow(const CVelPairTable& series) { m_inflows.push_back(series); }
  // A river whose last cell lets water out. Its end condition counts what
  // leaves, through the end and by the level it holds there; a pump station
  // at the end moves its water into another river, so counts none.
  void AddOpenEnd(RiverOne::CRiverOneSim* river) { m_openEnds.push_back({river, 0.0}); }

  // One advance of the engine from t0 to t1 (seconds): the rates in force
  // over it. Rain on the channel network is asked of the context.
  void Advance(const VelTallyInputs& in, double t0, double t1);

  double rain = 0, inflow = 0, outflow = 0;  // m3 so far, all the rain set
  double closedCellRain = 0;                  // m3 of the rain, on cells the plane closed
  double notTakenRain = 0;                    // m3 of the rain, on cells outside the domain
  double nowhereRain = 0;  // m3 of the rain, of catchment sources without a catchment
  // Water in the models before the first advance, and what conditions set
  // on the plane later (columns): m3, both part of the balance.
  bool openingTaken = false;
  double openingPlane = 0, openingRivers = 0, openingStorages = 0, openingChannelNetwork = 0;
  double placedLater = 0;
  double Opening() const { return openingPlane + openingRivers + openingStorages + openingChannelNetwork; }

 private:
  // The catchment area (m2) of each precipitation id, once the channel
  // network exists.
  void CountCatchments(const VelTallyInputs& in);
  double ChannelRainRate(const VelTallyInputs& in);
  // The rain of watershed-delineation sources on the part of their area
  // under which no catchment lies (no river's channel network, or none
  // there), m3/s; each such source is named once.
  double NowhereRainRate(const VelTallyInputs& in);
  // A part of an area beside the catchments smaller than this share of it,
  // or than these many plane cells, is taken for the difference of the two
  // rasterisations (the example's upper valley shows one cell).
  static constexpr double kUnservedShareSaid = 0.01;
  static constexpr double kUnservedCellsSaid = 4;

  // The interior cells of one unit: what they do with water and the rain
  // set on them (m3/s).
  struct Unit {
    Unit() { kind.fill(kHolds); }
    std::array<uint8_t, 900> kind;
    std::array<double, 900> rain{};
  };
  Unit& UnitOfCell(int32_t i, int32_t j, size_t& n);
  double& RateOf(uint8_t kind);
  void SumRates();

  std::unordered_map<int64_t, Unit> m_units;  // by unit
  // Areas whose rain was set last (their cells, rate, and the count of rain
  // changes after that): an area set again at the same rate, with no cell's
  // rain changed since, changes nothing.
  struct AreaRain {
    std::vector<int32_t> cells;
    uint64_t stamp = 0;
    double rate = 0;
    uint64_t changes = 0;
  };
  std::vector<AreaRain> m_areas;
  size_t m_nextArea = 0;
  uint64_t m_rainChanges = 0;
  // Cells come in runs of one unit: the last unit asked for is kept.
  int32_t m_lastI0 = 0, m_lastJ0 = 0;  // its first interior cell
  Unit* m_last = nullptr;
  int64_t m_takingOut = 0;

  double m_planeRainRate = 0;     // what cells that hold water keep of it
  double m_closedRainRate = 0;    // what falls on cells the plane closed
  double m_notTakenRainRate = 0;  // what falls on cells that hold none
  int32_t m_planeUnitsNoted = -1;
  std::vector<CVelPairTable> m_inflows;
  struct OpenEnd {
    RiverOne::CRiverOneSim* river;
    double counted;  // of the end's outflow volume, in `outflow`
  };
  std::vector<OpenEnd> m_openEnds;
  // Catchment area (m2) by precipitation id;
  // filled once the channel network exists.
  bool m_catchmentsCounted = false;
  bool m_nowhereChecked = false;
  // Sources with rain beside the catchments, and the share of their area
  // that is.
  std::vector<std::pair<const IVelPrecipHandler*, double>> m_nowhere;
  std::vector<double> m_catchmentArea;
};

// Water held by the engine models (m3).
double VelRiverVolume(RiverOne::CRiverOneSim* river);
double VelChannelNetworkVolume(ChannelNet::CChannelNetSim* net, double cellArea);
