// The channel network: its set-up in the engine, its parameters, and the
// records of the plane units, channels and catchments in the result set.
#include <algorithm>
#include <cmath>
#include <map>

#include "calc/run/model/engine_callbacks.h"
#include "calc/run/model/simulation.h"
#include "calc/run/sets/log_bytes.h"

// Sets the network up in a fixed order: callbacks, step range, equation mode and parameters first,
// then the configuration, and last the registration with the controller. False means that the
// network or the controller does not exist.
bool CVelSimulation::CreateChannelNetwork(bool reconfigure) {
  if (!channelNet || !ctrl) return false;
  const uint64_t self = VelEngineUser(*this);
  FcChannelNetSim_SetCallbackGetPrecip(channelNet, &OnGetPrecipitation);
  FcChannelNetSim_SetCallbackIsUpdatedPrecip(channelNet, &OnIsPrecipitationUpdated);
  FcChannelNetSim_SetCallbackUserData(channelNet, self);
  FcChannelNetSim_SetDtRange(channelNet, channelDtMax, channelDtMin);
  FcChannelNetSim_SetEquationMode(channelNet, useThreeLayerModel ? 2 : 1);
  // Only the three-layer equations get these parameters, and they are in place before either way
  // of configuring.
  if (useThreeLayerModel) SetChannelParameters();
  if (reconfigure) {
    FcChannelNetSim_Reconfigurate(channelNet, self, &OnGetCellPrecipitationId);
    DrawDrains();
  } else {
    FcChannelNetSim_Configurate(channelNet);
  }
  FcChannelNetSim_Register(ctrl, channelNet);
  return true;
}

void CVelSimulation::DrawDrains() {
  // The engine draws the drains when it configures a network it analysed,
  // not one loaded from the terrain cache: the same points here keep the
  // result set of a cached run that of a fresh one. The drain cell and the
  // colour as the analysis has them: cell (floor(x / dx), floor(y / dy))
  // with the terrain's resolution, the k-th drain in 0x0F0F0F + 15 k.
  const double dx = terrainDx;
  // The cell height is held between a tenth and ten times the width: dx 10 with dy 5 stays 5, but
  // dx 10 with dy 200 becomes 100.
  const double dy = terrainDx != terrainDy ? terrainDx * std::clamp(terrainDy / terrainDx, 0.1, 10.0) : terrainDx;
  // Pointers are sorted rather than the drains, so delineationDrains keeps its own order. Drains
  // that share an id stay in list order.
  std::vector<const VelDelineationDrain*> drains;
  for (const VelDelineationDrain& d : delineationDrains) drains.push_back(&d);
  std::stable_sort(drains.begin(), drains.end(),
                   [](const VelDelineationDrain* a, const VelDelineationDrain* b) { return a->drainId < b->drainId; });
  for (const VelDelineationDrain* d : drains) {
    // The point goes to the centre of the drain's cell: x = 37 with dx = 10 is column 3, drawn at
    // 35.
    const double i = std::floor(d->x * (1.0 / dx)), j = std::floor(d->y * (1.0 / dy));
    // Unsigned arithmetic and the mask keep the colour within 24 bits for any id. Drain 2 gets
    // 0x0F0F0F + 30 = 0x0F0F2D.
    const uint32_t colour = (0x0F0F0Fu + 15u * uint32_t(d->drainId)) & 0xFFFFFFu;
    recorder.AddPoint({(i + 0.5) * dx, (j + 0.5) * dy}, VelColor::FromEngine(int32_t(colour)));
  }
}

// Gives the whole network the general values first, then overrides them drain by drain. The order
// matters, as the general call would otherwise replace the drains' own values.
void CVelSimulation::SetChannelParameters() {
  FcChannelNetSim_SetEntireChannelParametersTachikawa2004(channelNet, float(layer3Ebot), float(layer1Depth),
                                                         float(layer2Depth), float(layer2CoefPermeability),
                                                         float(coefPermeability21));
  for (const VelDelineationDrain& drain : delineationDrains) {
    // A drain without a table of its own keeps the general values.
    if (!drain.delineationOn || !drain.parameters || drain.parameters->empty()) continue;
    // The search needs the rows in ascending order of distanceLimit. With limits 0, 50 and 100, a
    // distance of 60 takes the row of 50, and so does a distance of exactly 50.
    const auto& rows = *drain.parameters;
    // The last row whose distance limit is at most the cell's distance.
    const auto after = std::upper_bound(rows.begin(), rows.end(), drain.distance,
                                        [](double d, const VelThreeLayerRow& row) { return d < row.distanceLimit; });
    // The distance is below the first limit, so no row applies and the general values stay.
    if (after == rows.begin()) continue;
    const VelThreeLayerRow& row = *(after - 1);
    FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain(
        channelNet, drain.drainId, drain.drainId, float(row.layer3Ebot), float(row.layer1Depth),
        float(row.layer2Depth), float(row.layer2CoefPermeability), float(row.coefPermeability21));
  }
}

// Runs the wet-unit step first, then records the ground of each active plane unit. A failure of
// either stops at once and leaves unitsRecorded unset.
bool CVelSimulation::WritePlaneUnits(const std::function<bool(CVelSimulation&)>& listWetUnits) {
  if (listWetUnits && !listWetUnits(*this)) return false;
  if (plane) {
    // The engine keeps the current unit itself, and the getters below read that one. Nothing
    // inside the loop may move it to another unit.
    for (bool more = FcPlane_SetFirstUnit(plane); more; more = FcPlane_SetNextUnit(plane)) {
      int32_t i0 = 0, j0 = 0;
      FcPlane_GetIj0(plane, &i0, &j0);
      const uint8_t* s = FcPlane_GetValidS(plane);
      const uint8_t* u = FcPlane_GetValidU(plane);
      const uint8_t* v = FcPlane_GetValidV(plane);
      uint8_t bits[1024];
      // One byte per cell holds three flags: 1 for S, 2 for U, 4 for V. A cell valid in S and V
      // but not in U gives 5.
      for (int k = 0; k < 1024; ++k) bits[k] = uint8_t((s[k] ? 1 : 0) | (u[k] ? 2 : 0) | (v[k] ? 4 : 0));
      if (!WriteGroundRecords(i0, j0, FcPlane_GetGlev(plane), bits)) return false;
    }
  }
  unitsRecorded = true;
  return true;
}

bool CVelSimulation::WriteChannelNetwork() {
  if (!channelNet || !logWriter) return true;
  const int count = FcChannelNetSim_GetChannelNum(channelNet);
  if (count <= 0) return true;
  int64_t total = 0;
  for (int c = 0; c < count; ++c) {
    ChannelNet::CChannel* ch = FcChannelNetSim_FetchChannel(channelNet, c);
    // The extra one is the downstream cell that closes the channel's line.
    total += (ch ? std::max(FcChannelNetChannel_GetChannelCellNum(ch), 0) : 0) + 1;
  }
  // One count per channel and two coordinates per point: channels of 3 and 5 cells have 4 + 6 = 10
  // points, so 2 + 20 = 22 words or 88 bytes.
  const int64_t words = count + 2 * total;
  // Keeps the record's byte size within an int32. A larger network is left out of the result set
  // without failing the run.
  if (words >= INT32_MAX / 4) return true;
  std::vector<uint8_t> payload;
  payload.reserve(size_t(words) * 4);
  VelBytes::Appender out(payload);
  for (int c = 0; c < count; ++c) {
    ChannelNet::CChannel* ch = FcChannelNetSim_FetchChannel(channelNet, c);
    // A channel the engine does not return still gets an entry with the single point (-1, -1), so
    // the position in the record remains the channel's index, as in WriteChannelDepths.
    const int n = ch ? std::max(FcChannelNetChannel_GetChannelCellNum(ch), 0) : 0;
    const int32_t* is = n ? FcChannelNetChannel_GetI(ch) : nullptr;
    const int32_t* js = n ? FcChannelNetChannel_GetJ(ch) : nullptr;
    out.I32(n + 1);
    for (int k = 0; k < n; ++k) out.I32(is[k]);
    out.I32(ch ? FcChannelNetChannel_GetDownChannelI(ch) : -1);
    for (int k = 0; k < n; ++k) out.I32(js[k]);
    out.I32(ch ? FcChannelNetChannel_GetDownChannelJ(ch) : -1);
  }
  return logWriter->WriteRecord(6, payload.data(), payload.size());
}

namespace {

// Where an entry's flow ends: its own down-channel id once the flow leaves
// the network there, else the end of the chain of channels below it.
struct DownEntry {
  // The defaults stand for an entry with no drain and nothing left to follow. They remain where
  // the engine returns no channel or catchment.
  int32_t downId = -1;
  bool end = true;
  bool resolved = true;
};

// Follows every unresolved entry down the channels without recursion; a
// chain that comes back to an entry already on it ends with no drain.
void ResolveChains(std::vector<DownEntry>& entries, size_t channels) {
  std::vector<size_t> chain;
  // Marks only the chain being followed and is cleared after it, so meeting a chain resolved
  // earlier is not taken for a loop.
  std::vector<uint8_t> onChain(entries.size(), 0);
  for (size_t start = 0; start < entries.size(); ++start) {
    if (entries[start].resolved) continue;
    chain.clear();
    size_t at = start;
    // This result stands when the walk breaks off in a loop or leads nowhere: no drain, hence no
    // river.
    DownEntry result{-1, true, true};
    while (true) {
      const DownEntry& e = entries[at];
      // An end entry already holds its drain id and need not join the chain. If channel 0 flows to
      // channel 2, which ends with id 7, the walk from 0 stops at 2 and entry 0 becomes 7.
      if (e.resolved || e.end) {
        result = {e.downId, e.end, true};
        break;
      }
      if (onChain[at]) break;  // a loop: no drain
      onChain[at] = 1;
      chain.push_back(at);
      // Only channels can lie downstream. The check also keeps the next index inside the entries.
      if (e.downId < 0 || size_t(e.downId) >= channels) break;  // leads nowhere
      at = size_t(e.downId);
    }
    // The whole chain takes the result, so later walks that reach one of these entries stop there.
    for (size_t k : chain) {
      entries[k] = result;
      onChain[k] = 0;
    }
  }
}

}  // namespace

bool CVelSimulation::WriteCatchments() {
  if (!channelNet || !logWriter) return true;
  const int channels = std::max(FcChannelNetSim_GetChannelNum(channelNet), 0);
  const int catchments = std::max(FcCatchmentNetSim_GetCatchmentNum(channelNet), 0);
  // Channels come first and catchments behind them, so a down-channel id is directly an index and
  // catchment c sits at channels + c.
  std::vector<DownEntry> entries(size_t(channels) + size_t(catchments));
  for (int c = 0; c < channels; ++c) {
    if (ChannelNet::CChannel* ch = FcChannelNetSim_FetchChannel(channelNet, c))
      entries[size_t(c)] = {FcChannelNetChannel_GetDownChannelId(ch), FcChannelNetChannel_GetDownChannelSeq(ch) < 0,
                            false};
  }
  for (int c = 0; c < catchments; ++c) {
    if (ChannelNet::CCatchment* ca = FcChannelNetSim_FetchCatchment(channelNet, c))
      entries[size_t(channels + c)] = {FcChannelNetCatchment_GetDownChannelId(ca),
                                       FcChannelNetCatchment_GetDownChannelSeq(ca) < 0, false};
  }
  ResolveChains(entries, size_t(channels));

  // If a drain id occurs twice, emplace keeps the river of the first.
  std::map<int32_t, int32_t> riverOfDrain;
  for (const VelDelineationDrain& d : delineationDrains) riverOfDrain.emplace(d.drainId, d.riverId);

  std::vector<uint8_t> payload;
  VelBytes::Appender out(payload);
  for (int c = 0; c < catchments; ++c) {
    ChannelNet::CCatchment* ca = FcChannelNetSim_FetchCatchment(channelNet, c);
    if (!ca) continue;
    const DownEntry& e = entries[size_t(channels + c)];
    // Stays -1 when the flow reaches no drain or the drain is not in the list.
    int32_t river = -1;
    if (e.end) {
      const auto it = riverOfDrain.find(e.downId);
      if (it != riverOfDrain.end()) river = it->second;
    }
    const int n = std::max(FcChannelNetCatchment_GetCellNum(ca), 0);
    if (n == 0) continue;
    const int32_t* is = FcChannelNetCatchment_GetI(ca);
    const int32_t* js = FcChannelNetCatchment_GetJ(ca);
    const int32_t* di = FcChannelNetCatchment_GetDownI(ca);
    const int32_t* dj = FcChannelNetCatchment_GetDownJ(ca);
    // Every cell is a row of its own with five integers and repeats the river, so catchments need
    // no header and empty ones can be skipped.
    for (int k = 0; k < n; ++k) {
      out.I32(is[k]);
      out.I32(js[k]);
      out.I32(di[k]);
      out.I32(dj[k]);
      out.I32(river);
    }
  }
  if (payload.empty()) return true;
  if (payload.size() > size_t(INT32_MAX)) return false;
  return logWriter->WriteRecord(5, payload.data(), payload.size());
}

// Follows the channel order and point counts of WriteChannelNetwork, so that each depth falls on
// its recorded point.
bool CVelSimulation::WriteChannelDepths(std::vector<uint8_t>& bytes) {
  if (!channelNet) return true;
  VelBytes::Appender out(bytes);
  const int count = FcChannelNetSim_GetChannelNum(channelNet);
  for (int c = 0; c < count; ++c) {
    ChannelNet::CChannel* ch = FcChannelNetSim_FetchChannel(channelNet, c);
    const int n = ch ? std::max(FcChannelNetChannel_GetChannelCellNum(ch), 0) : 0;
    const float* dep = n ? FcChannelNetChannel_GetDep(ch) : nullptr;
    out.I32(n + 1);
    for (int k = 0; k < n; ++k) out.F32(dep[k]);
    // The downstream point has no depth of its own and repeats the last cell's: depths 0.4 and 0.7
    // are written as 3, 0.4, 0.7, 0.7. A channel without cells gives 1 and 0.
    out.F32(n ? dep[n - 1] : 0.0f);
  }
  return true;
}
