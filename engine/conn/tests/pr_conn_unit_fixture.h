#pragma once
// A river and a plane of 10 m cells on ground at 1 m under one controller,
// and bank units joined to river cell 5 and plane cell (3, 4): the pair the
// bank unit's exchange tests work on.
#include "Flowcore.h"
#include "conn/pr_conn.h"
#include "core/ctrl.h"
#include "plane/tests/plane_test_support.h"
#include "river/river_sim.h"
#include "river/tests/river_test_util.h"

namespace Flowcore::test {

struct RiverPlanePair {
    static constexpr int32_t kRiverCell = 5, kPlaneI = 3, kPlaneJ = 4;

    CCtrl *ctrl = FcCtrl_Create();
    PlaneTwo::test::TestPlane plane;
    RiverOne::CRiverOneSim *river = RiverOne::test::MakeRiver(ctrl, RiverOne::test::Channel{}, 1.0f);

    // The plane steps by planeDt.
    explicit RiverPlanePair(float planeDt)
        : plane(10.0, 10.0, planeDt, 0.01f, 2, [](int32_t, int32_t, PlaneTwo::test::CellData &d) { d.glev = 1.0f; })
    {
        plane->SetDt(planeDt);
        plane->GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(kPlaneI, kPlaneJ));
    }
    ~RiverPlanePair() { FcCtrl_Destroy(ctrl); }
    RiverPlanePair(const RiverPlanePair &) = delete;
    RiverPlanePair &operator=(const RiverPlanePair &) = delete;

    // Joins the unit to the pair's river cell and plane cell, open over 4 m.
    void Join(CPRConnUnit &u)
    {
        u.river = river;
        u.riverCell = kRiverCell;
        u.plane = plane.sim.get();
        u.planeI = kPlaneI;
        u.planeJ = kPlaneJ;
        u.planeCell = PlaneTwo::PlaneTwoCellIndexInUnit(kPlaneI, kPlaneJ);
        u.openLength = 4.0f;
        u.inDomain = 1;
    }

    PlaneTwo::CPlaneTwoSimUnit &PlaneCell() { return *plane.Unit(kPlaneI, kPlaneJ); }
    int32_t PlaneCellIndex() const { return PlaneTwo::PlaneTwoCellIndexInUnit(kPlaneI, kPlaneJ); }
    // What the plane cell and the river cell were given this step (m3/s).
    float IntoPlane() { return PlaneCell().cellDischarge[PlaneCellIndex()]; }
    float IntoRiver()
    {
        const RiverOne::CellRef r = river->Cell(kRiverCell);
        return r.unit->exchange[r.j];
    }
};

} // namespace Flowcore::test
