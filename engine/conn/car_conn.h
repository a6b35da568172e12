#pragma once
// The catchment-river connection: part of the runoff of catchment or channel
// cells on or beside a river leaves the network there and enters a river
// cell directly, instead of travelling on to a drain.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_conn.h"

namespace RiverOne {
class CRiverOneSim;
}
namespace ChannelNet {
class CChannelNetSim;
class CChannel;
class CCatchment;
}

namespace Flowcore {

struct CCaRConnUnit {
    int id = 0;
    RiverOne::CRiverOneSim* river = nullptr;
    int riverCell = 0;
    ChannelNet::CCatchment* catchment = nullptr;  // null for a channel unit
    int catchmentCell = -1;
    ChannelNet::CChannel* channel = nullptr;      // null for a catchment unit
    int channelCell = -1;
    float discharge = 0.0f;  // last value taken from the network (m3/s)
    double interval = 0.0;
    double volume = 0.0;     // passed since the last clear (m3)
    float lossRate = 0.0f;   // m/s kept by the network
    float ratio = 0.0f;
};

class CCaRConn : public CBaseConn {
public:
    ~CCaRConn() override;
    void Apply() override;
    bool SetSims(CBaseSim* sim0, CBaseSim* sim1) override;
    void Configurate() override;
    void AdvanceTo(double t) override;
    uint8_t GetKind() const override;
    void SetId(int v) override { id = v; }
    int GetId() const override { return id; }
    int GetSim0Id() const override;
    int GetSim1Id() const override;

    // The unit id, or -1 when no searched record holds raster cell (i, j).
    int Connect(int i, int j, int riverCell, float lossRate, float ratio, bool searchCatchments,
                bool searchChannels);
    CCaRConnUnit* GetUnit(int unitId);

    int id = 0;
    double previousTime = 0.0;
    double previousInterval = 0.0;
    RiverOne::CRiverOneSim* river = nullptr;
    ChannelNet::CChannelNetSim* net = nullptr;
    std::vector<std::unique_ptr<CCaRConnUnit>> units;
};

}  // namespace Flowcore
