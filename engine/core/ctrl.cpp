// The controller: registration lists, the common time step and the step loop.

#include "core/ctrl.h"

#include <cmath>

#include "Flowcore.h"
#include "core/kinds.h"

namespace Flowcore {

CCtrl::~CCtrl()
{
    for (CBaseSim* sim : sims)
        delete sim;
    for (CBaseConn* conn : conns)
        delete conn;
    assim.reset();
    retiredAssim.clear();
}

double CCtrl::GetDt() const
{
    double dt = kFloatMax;
    for (const CBaseSim* sim : sims) {
        if (!sim)
            continue;
        double d = sim->GetStableDt();
        if (d < dt)  // a NaN never replaces the minimum
            dt = d;
    }
    return dt;
}

bool CCtrl::AdvanceStep(double t)
{
    try {
        for (CBaseSim* sim : sims)
            if (sim)
                sim->SetTargetTime(t);
        for (CBaseSim* sim : sims)
            if (sim)
                sim->Advance();
        double reached = kFloatMax;
        for (const CBaseSim* sim : sims) {
            if (!sim)
                continue;
            double c = sim->GetCurrentTime();
            if (c < reached)
                reached = c;
        }
        currentTime = reached;
        for (CBaseSim* sim : sims)
            if (sim) {
                sim->SetStepEndTime(currentTime);
                sim->FinishStep();
            }
        for (CBaseConn* conn : conns)
            if (conn)
                conn->AdvanceTo(currentTime);
        for (CBaseConn* conn : conns)
            if (conn)
                conn->Apply();
    } catch (int) {
        return false;
    }
    return true;
}

double CCtrl::AdvanceTime(double target)
{
    if (!(target > currentTime))
        return currentTime;
    for (;;) {
        // A model without a usable time step would make the loop stand still:
        // that ends the call as a failed step.
        double dt = kFloatMax;
        for (const CBaseSim* sim : sims) {
            if (!sim)
                continue;
            double d = sim->GetStableDt();
            if (!(d > 0.0))
                return -1.0;
            if (d < dt)
                dt = d;
        }
        for (CBaseSim* sim : sims) {
            if (sim && sim->GetKind() == kKindPlaneSim) {
                if (sim->GetStableDt() > dt)
                    sim->SetDt(static_cast<float>(dt));
                break;
            }
        }
        const double before = currentTime;
        const bool ok = AdvanceStep(currentTime + dt);
        if (currentTime >= target)
            return ok ? currentTime : -1.0;
        if (!ok)
            return -1.0;
        // No progress (a step too small to change the time, or a model that
        // did not move) would repeat forever.
        if (!(currentTime > before))
            return -1.0;
    }
}

}  // namespace Flowcore

using Flowcore::CCtrl;

FLOWCORE_API CCtrl* FcCtrl_Create(void)
{
    return new CCtrl();
}

FLOWCORE_API void FcCtrl_Destroy(CCtrl* ctrl)
{
    delete ctrl;
}

FLOWCORE_API double FcCtrl_AdvanceTime(CCtrl* ctrl, double target)
{
    return ctrl->AdvanceTime(target);
}

FLOWCORE_API double FcCtrl_GetCurrentTime(CCtrl* ctrl)
{
    return ctrl->currentTime;
}

FLOWCORE_API double FcCtrl_GetDt(CCtrl* ctrl)
{
    return ctrl->GetDt();
}

FLOWCORE_API Flowcore::CAssimCtrl* FcAssimCtrl_Create(CCtrl* ctrl)
{
    // The caller may still hold handles of the earlier controller's objects:
    // it is retired, not freed, until the controller is destroyed.
    if (ctrl->assim)
        ctrl->retiredAssim.push_back(std::move(ctrl->assim));
    ctrl->assim = std::make_unique<Flowcore::CAssimCtrl>();
    return ctrl->assim.get();
}

FLOWCORE_API int FcAssimCtrl_Update(Flowcore::CAssimCtrl* assim, double t)
{
    try {
        for (auto& obj : assim->objects)
            obj->Update(t);
    } catch (int) {
        return -1;
    }
    return 0;
}
