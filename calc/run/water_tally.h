#pragma once
// The water the run puts into the model and takes out of it, counted on this
// side of the engine for the closing summary's balance: the rain set on plane
// cells and on the channel network's catchments, the inflow series of the
// rivers, and what leaves through open river ends.
#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "calc/conditions/value_forms.h"
#include "Flowcore.h"

class CVelSimulation;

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
  // Cells that take water out, among the described ones.
  int64_t CellsTakingOut() const { return m_takingOut; }
  // The cells the plane closed, read from its units: rain set there counts
  // as rain but never enters the model.
  void NotePlaneCells(FcPlaneHandle* plane);

  // The rain on a plane cell from now on, m3/s; a cell that does not hold
  // water keeps none of it.
  void SetCellRain(int32_t i, int32_t j, double cubicMetresPerSecond);
  double PlaneRainRate() const { return m_planeRainRate; }
  double ClosedCellRainRate() const { return m_closedRainRate; }

  // An inflow series of a river (seconds since the start, m3/s).
  void AddInflow(const CVelPairTable& series) { m_inflows.push_back(series); }
  // A river whose last cell lets water out.
  void AddOpenEnd(RiverOne::CRiverOneSim* river) { m_openEnds.push_back(river); }

  // One advance of the engine from t0 to t1 (seconds): the rates in force
  // over it. Rain on the channel network is asked of the context.
  void Advance(CVelSimulation& sim, double t0, double t1);

  double rain = 0, inflow = 0, outflow = 0;  // m3 so far
  double closedCellRain = 0;                  // m3 of the rain, on cells the plane closed

 private:
  double ChannelRainRate(CVelSimulation& sim);

  std::unordered_map<int64_t, std::array<uint8_t, 900>> m_units;  // interior cells by unit
  int64_t m_takingOut = 0;
  void AddCellRain(int64_t cell, double rate, double sign);

  std::unordered_map<int64_t, double> m_cellRain;  // m3/s by cell, as set
  double m_planeRainRate = 0;   // what cells that hold water keep of it
  double m_closedRainRate = 0;  // what falls on cells the plane closed
  int32_t m_planeUnitsNoted = -1;
  std::vector<CVelPairTable> m_inflows;
  std::vector<RiverOne::CRiverOneSim*> m_openEnds;
  // Catchment area (m2, times the precipitation factor) by precipitation id;
  // filled once the channel network exists.
  bool m_catchmentsCounted = false;
  std::vector<double> m_catchmentArea;
};

// Water held by the engine models (m3).
double VelRiverVolume(RiverOne::CRiverOneSim* river);
double VelChannelNetworkVolume(ChannelNet::CChannelNetSim* net, double cellArea);
