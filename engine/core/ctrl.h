#pragma once
// The controller: the root object of the engine. It owns every registered
// model, connection and the assimilation controller, and picks the common
// time step.

#include <memory>
#include <vector>

#include "core/assim.h"
#include "core/base_conn.h"
#include "core/base_sim.h"

namespace Flowcore {

class CCtrl {
public:
    CCtrl() = default;
    CCtrl(const CCtrl&) = delete;
    CCtrl& operator=(const CCtrl&) = delete;
    ~CCtrl();  // deletes models, then connections, then the assimilation objects

    // Registration used by every family's Create function: appends the
    // object and calls SetId with its index. Returns the object.
    template <class T>
    T* RegisterSim(std::unique_ptr<T> sim)
    {
        T* raw = sim.get();
        sims.push_back(raw);
        sim.release();
        raw->SetId(static_cast<int>(sims.size()) - 1);
        return raw;
    }
    template <class T>
    T* RegisterConn(std::unique_ptr<T> conn)
    {
        T* raw = conn.get();
        conns.push_back(raw);
        conn.release();
        raw->SetId(static_cast<int>(conns.size()) - 1);
        return raw;
    }

    // The smallest stable time step of all models (the largest finite float
    // when there is none).
    double GetDt() const;
    // One controller step to time t; false when a model or connection threw
    // an int error code.
    bool AdvanceStep(double t);
    // The time loop of FcCtrl_AdvanceTime.
    double AdvanceTime(double target);

    double currentTime = 0.0;
    std::vector<CBaseSim*> sims;    // owned; index = model id
    std::vector<CBaseConn*> conns;  // owned; index = connection id
    std::unique_ptr<CAssimCtrl> assim;
    // Assimilation controllers replaced by a later FcAssimCtrl_Create; no
    // longer updated, freed with the controller.
    std::vector<std::unique_ptr<CAssimCtrl>> retiredAssim;
};

}  // namespace Flowcore
