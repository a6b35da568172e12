#pragma once
// The drain-plane connection: the outlet discharge of channel-network drains
// enters plane cells. Each drain hands on its own discharge, merged or not.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_conn.h"

namespace PlaneTwo {
class CPlaneTwoSim;
}
namespace ChannelNet {
class CChannelNetSim;
struct CDrain;
}

namespace Flowcore {

struct CDPConnUnit {
    ChannelNet::CDrain* drain = nullptr;
    PlaneTwo::CPlaneTwoSim* plane = nullptr;
    int32_t i = 0, j = 0;
    double volume = 0.0;     // passed since the last clear (m3)
    float discharge = 0.0f;  // last value handed to the plane (m3/s)
};

class CDPConn : public CBaseConn {
public:
    ~CDPConn() override;
    void Apply() override;
    bool SetSims(CBaseSim* sim0, CBaseSim* sim1) override;
    void Configurate() override;
    void AdvanceTo(double t) override;
    uint8_t GetKind() const override;
    void SetId(int v) override { id = v; }
    int GetId() const override { return id; }
    int GetSim0Id() const override;
    int GetSim1Id() const override;

    // Creates the plane unit of the cell when it does not exist yet.
    void Connect(int drainIndex, int32_t i, int32_t j);
    // Null on an empty connection or past the last unit.
    CDPConnUnit* First();
    CDPConnUnit* Next();

    int id = 0;
    PlaneTwo::CPlaneTwoSim* plane = nullptr;
    ChannelNet::CChannelNetSim* net = nullptr;
    std::vector<std::unique_ptr<CDPConnUnit>> units;
    size_t cursor = 0;
    double previousTime = 0.0;
};

}  // namespace Flowcore
