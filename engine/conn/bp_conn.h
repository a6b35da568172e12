#pragma once
// The storage-plane connection: a drainage pump station between a storage
// and a group of plane cells. It pumps plane water into the storage, or lets
// water pass by gravity through the station's sluice or weir.

#include <cstdint>
#include <memory>

#include "core/base_conn.h"
#include "core/structure_side_state.h"

namespace BldgZero {
class CBldgZeroSim;
class CBldgZeroWaterLevelGauge;
class CDrainagePump;
} // namespace BldgZero
namespace PlaneTwo {
class CPlaneTwoSim;
class CPlaneTwoWaterLevelGauge;
} // namespace PlaneTwo

namespace Flowcore {

struct BPPumpStation {
    BldgZero::CBldgZeroWaterLevelGauge *storageGauge = nullptr;
    PlaneTwo::CPlaneTwoWaterLevelGauge *planeGauge = nullptr;
    StructureSideState upperInput; // the storage side
    StructureSideState lowerInput; // the plane side
    std::unique_ptr<BldgZero::CDrainagePump> pump;
    float volumeSum = 0;  // plane cells' realised exchange read by the last Apply (m3)
    int32_t wetCellCount = 0;

    BPPumpStation();
    ~BPPumpStation();
};

class CBPConn : public CBaseConn {
public:
    CBPConn();
    ~CBPConn() override;
    void Apply() override;
    bool SetSims(CBaseSim *sim0, CBaseSim *sim1) override;
    void Configurate() override;
    void AdvanceTo(double t) override;
    uint8_t GetKind() const override;
    void SetId(int v) override { id = v; }
    int GetId() const override { return id; }
    int GetSim0Id() const override;
    int GetSim1Id() const override;

    // Null for a bad storage gauge index.
    BldgZero::CDrainagePump *CreateDrainagePump(int storageGaugeIndex, int32_t i, int32_t j);
    // False, and nothing added, before a pump station exists.
    bool AddPlaneCell(int32_t i, int32_t j);

    int id = 0;
    double previousTime = 0;
    BldgZero::CBldgZeroSim *storage = nullptr;
    PlaneTwo::CPlaneTwoSim *plane = nullptr;
    PlaneTwo::CPlaneTwoWaterLevelGauge *planeGauge = nullptr; // owned by the plane
    std::unique_ptr<BPPumpStation> station;
    uint8_t mode = 0;

private:
    void ClearPlaneSide();
    void Transfer(uint8_t noCellStatus);
};

} // namespace Flowcore
