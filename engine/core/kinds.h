#pragma once
// One-byte kind codes of models, connections, storage structures, connection
// units and assimilation objects. They share one code space; river and plane
// boundary conditions number their kinds apart.

#include <cstdint>

namespace Flowcore {

enum Kind : uint8_t {
    kKindChannelNetSim = 2,
    kKindRiverSim = 7,
    kKindBldgZeroSim = 21,
    kKindPlaneSim = 22,
    kKindLeveeSim = 23,

    kKindDRConn = 15,
    kKindRRConn = 16,
    kKindDPConn = 18,
    kKindPRConn = 19,
    kKindBRConn = 24,
    kKindBPConn = 29,
    kKindCaRConn = 34,

    kKindRRConnUnit = 35,
    kKindRRConnUnitDiversion = 36,
    kKindRRConnUnitConfluenceWithStructure = 37,

    kKindIntake = 25,
    kKindWeir = 26,
    kKindSluice = 27,
    kKindDrainagePump = 33,

    kKindRiverAssim = 20,
};

// Int codes thrown out of a model's or connection's step. The controller
// step and the assimilation update catch ints only.
constexpr int kErrBelowMinimumDt = 1;  // a model would have to go below its minimum time step
constexpr int kErrNotFinite = 2;       // a state value became infinite or NaN

// The largest finite float: an unset upper limit, and the controller's
// starting value when it looks for the smallest time step.
constexpr float kFloatMax = 3.40282347e38f;

}  // namespace Flowcore
