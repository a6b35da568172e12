#pragma once
// The drain-river connection: the outlet discharge of channel-network drains
// enters river cells. Drains merged into one group share the group drain's
// discharge equally.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_conn.h"

namespace RiverOne {
class CRiverOneSim;
}
namespace ChannelNet {
class CChannelNetSim;
struct CDrain;
}

namespace Flowcore {

struct CDRConnUnit {
    RiverOne::CRiverOneSim* river = nullptr;
    int riverCell = 0;
    ChannelNet::CDrain* drain = nullptr;
    float discharge = 0.0f;  // last value handed to the river (m3/s)
    double interval = 0.0;
    double volume = 0.0;     // passed since the last clear (m3)
};

class CDRConn : public CBaseConn {
public:
    ~CDRConn() override;
    void Apply() override;
    bool SetSims(CBaseSim* sim0, CBaseSim* sim1) override;
    void Configurate() override;
    void AdvanceTo(double t) override;
    uint8_t GetKind() const override;
    void SetId(int v) override { id = v; }
    int GetId() const override { return id; }
    int GetSim0Id() const override;
    int GetSim1Id() const override;

    void Connect(int drainIndex, int riverCell);
    // Null on an empty connection or past the last unit.
    CDRConnUnit* First();
    CDRConnUnit* Next();

    int id = 0;
    RiverOne::CRiverOneSim* river = nullptr;
    ChannelNet::CChannelNetSim* net = nullptr;
    std::vector<std::unique_ptr<CDRConnUnit>> units;
    double previousTime = 0.0;
    double previousInterval = 0.0;
    size_t cursor = 0;
};

}  // namespace Flowcore
