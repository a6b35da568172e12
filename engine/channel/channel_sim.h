#pragma once
// The runoff model of a channel network: catchments feed channel cells or
// drains, channels carry a kinematic wave down to other channels or drains,
// and the drains collect the outlet discharge that connections hand on.

#include <cstdint>
#include <memory>
#include <vector>

#include <tbb/partitioner.h>

#include "Flowcore.h"
#include "core/base_sim.h"
#include "core/kinds.h"
#include "terrain/channel_records.h"

struct FlowcoreStream;

namespace ChannelNet {

struct TerrainHandOver;

class CChannelNetSim : public Flowcore::CBaseSim {
public:
    CChannelNetSim();
    explicit CChannelNetSim(TerrainHandOver&& net);
    ~CChannelNetSim() override;
    CChannelNetSim(const CChannelNetSim&) = delete;
    CChannelNetSim& operator=(const CChannelNetSim&) = delete;

    // CBaseSim
    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    void SetTargetTime(double t) override { targetTime = t; }
    void Advance() override;
    double GetCurrentTime() const override { return currentTime; }
    double GetStableDt() const override { return static_cast<double>(dt); }
    void FinishStep() override;
    uint8_t GetKind() const override { return Flowcore::kKindChannelNetSim; }

    // Set-up.
    void Configurate();
    void Reconfigurate(uint64_t userData, ReconfigurateCallback callback);
    // Throws kErrBelowMinimumDt when x is below dtMin or not a number; a
    // value above dtMax leaves dt as it is.
    void SetDtChecked(float x);
    void SetEquationMode(int mode);
    void SetEntireChannelParametersTachikawa2004(float n, float dm, float da, float ka, float beta);
    void SetParametersTachikawa2004ToChannelsFromDrain(int firstDrain, int lastDrain, float n, float dm,
                                                       float da, float ka, float beta);
    void Initialize(float rate);
    void SetSumpWater(int firstDrain, int lastDrain, float rate);
    void SetEffPrecipRate(int firstDrain, int lastDrain, float rate);
    void UpdateChannelRunoff(CChannel& ch, float rate) const;
    void SumPrecip(CCatchment& c) const;
    void SetPrecipCallback(PrecipCallback cb);

    // State record.
    void SaveEnv(FlowcoreStream& s);
    static std::unique_ptr<CChannelNetSim> LoadEnv(FlowcoreStream& s);

    // One attempt of a sub-step; true when accepted (the time advanced).
    bool SubStep();

    TerrainResolution resolution;
    std::vector<std::unique_ptr<CDrain>> drains;
    // The drain at a caller's index, or null outside the drains.
    CDrain* DrainAt(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < drains.size() ? drains[static_cast<size_t>(index)].get()
                                                                          : nullptr;
    }
    std::vector<std::unique_ptr<CChannel>> channels;
    // The channel with a drain's listed id, or null when the list (e.g. from a
    // damaged state file) names none.
    CChannel* ChannelAt(int32_t id) const
    {
        return id >= 0 && static_cast<size_t>(id) < channels.size() ? channels[static_cast<size_t>(id)].get()
                                                                     : nullptr;
    }
    std::vector<std::unique_ptr<CCatchment>> catchments;
    IsUpdatedPrecipCallback isUpdatedPrecip = nullptr;
    PrecipCallback precip = nullptr;
    uint64_t callbackUserData = 0;
    int id = 0;
    double currentTime = 0.0;
    double targetTime = 0.0;
    float dt = 1.0f;
    float dtMax = 1.0f;
    float dtMin = 0.1f;
    int equationMode = 1;
    uint8_t ageTracer = 0;

private:
    void PrepareChannelCells(CChannel& ch);
    void ResolveTargets();
    // Marks the channels that belong to drains firstDrain..lastDrain and
    // tells whether a catchment drains into that part of the network.
    std::vector<uint8_t> MarkChannels(int firstDrain, int lastDrain) const;
    bool Selected(const CCatchment& c, const std::vector<uint8_t>& marks, int firstDrain,
                  int lastDrain) const;

    std::vector<uint8_t> status_;  // per channel, outcome of the current attempt
    tbb::affinity_partitioner drainAffinity_;
    tbb::affinity_partitioner catchmentAffinity_;
    tbb::affinity_partitioner channelAffinity_;
};

// Derived three-layer terms of the channel's cells in use (mode 2).
void SetChannelEquationMode(CChannel& ch, int mode);
// Groups the first cellNum cell records by (precipId, effPrecipRate).
void BuildPrecipGroups(CCatchment& c);

// Stage-discharge relations of one cell: discharge per unit width q and
// celerity c = dq/dh at depth h.
void ManningQ(float h, float surfaceCoef, float& q, float& c);
void Tachikawa2004Q(const CChannel& ch, int k, float h, float& q, float& c);

} // namespace ChannelNet
