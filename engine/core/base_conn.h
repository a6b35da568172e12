#pragma once
// The abstract connection between two registered models. The controller
// advances every connection to the new time, then applies each of them.

#include <cstdint>

namespace Flowcore {

class CBaseSim;

class CBaseConn {
public:
    // Frees what the connection owns (units, structures), never the models.
    virtual ~CBaseConn() = default;
    // Compute the exchange and hand it to the two models.
    virtual void Apply() = 0;
    virtual bool SetSims(CBaseSim* sim0, CBaseSim* sim1) = 0;
    // Build the working records once both models are set up.
    virtual void Configurate() = 0;
    // Advance the connection's clock and time-dependent parts.
    virtual void AdvanceTo(double t) = 0;
    virtual uint8_t GetKind() const = 0;
    virtual void SetId(int id) = 0;
    virtual int GetId() const = 0;
    virtual int GetSim0Id() const = 0;
    virtual int GetSim1Id() const = 0;
};

}  // namespace Flowcore
