/*
 * Runs a simulation over terrain that a test gives as a function of global cell indices. The
 * constructor sets the simulation up and registers Ground, which calls that function when ground
 * data is asked for. Tests then set water through the arrow operator, advance with RunTo or Steps,
 * and read the results back. The simulation keeps a raw pointer to the TestPlane, so the object
 * must stay where it was built.
 */
#pragma once
// A small plane with terrain described per global cell, for the tests.

#include <cmath>
#include <functional>
#include <memory>

#include "plane/plane_sim.h"

namespace PlaneTwo::test {

struct CellData {
    float glev = 0;
    float roughness = 0.03f;
    uint8_t valid = 1;
    float building = 0;
    float gammaU = 1, gammaV = 1;
    float inflowRate = 0;
    float lossDepth = 0;
};

using TerrainFn = std::function<void(int32_t i, int32_t j, CellData &)>;

struct TestPlane {
    std::unique_ptr<CPlaneTwoSim> sim = std::make_unique<CPlaneTwoSim>();
    TerrainFn terrain;

    static void Ground(void *user, double x0, double y0, void **record)
    {
        auto *self = static_cast<TestPlane *>(user);
        // Without a function the records stay as the simulation passed them; the CellData defaults
        // are not written.
        if (!self->terrain)
            return;
        // Rounded, since a quotient such as 0.3 / 0.1 comes out just below 3 and truncation would
        // give cell 2.
        const int32_t i0 = (int32_t)std::lround(x0 / self->sim->dxD);
        const int32_t j0 = (int32_t)std::lround(y0 / self->sim->dyD);
        for (int c = 0; c < kUnitSize; ++c) {
            CellData d;
            self->terrain(i0 + c % 32, j0 + c / 32, d);
            static_cast<float *>(record[0])[c] = d.glev;
            static_cast<float *>(record[1])[c] = d.roughness;
            static_cast<uint8_t *>(record[2])[c] = d.valid;
            static_cast<float *>(record[4])[c] = d.building;
            static_cast<float *>(record[5])[c] = d.gammaU;
            static_cast<float *>(record[6])[c] = d.gammaV;
            static_cast<float *>(record[7])[c] = d.inflowRate;
            static_cast<float *>(record[8])[c] = d.lossDepth;
        }
    }

    // Set-up in the order the calculation program uses.
    TestPlane(double dx, double dy, float dtMax, float dtMin, int32_t mode, TerrainFn fn = {})
        : terrain(std::move(fn))
    {
        sim->SetDxy(dx, dy);
        sim->SetDtRange(dtMax, dtMin);
        sim->Configurate();
        sim->callbackUserData = this;
        sim->groundDataCallback = &Ground;
        sim->SetEquationMode(mode);
    }

    CPlaneTwoSim &operator*() { return *sim; }
    CPlaneTwoSim *operator->() { return sim.get(); }

    // Advances by whole steps until the model time reaches t.
    void RunTo(double t)
    {
        sim->SetTargetTime(t);
        sim->Advance();
        sim->FinishStep();
    }
    void Steps(int n)
    {
        // dt is read afresh for each target, because a step may halve or double it.
        for (int k = 0; k < n; ++k)
            RunTo(sim->time + sim->dt);
    }

    CPlaneTwoSimUnit *Unit(int32_t i, int32_t j) { return sim->FindUnit(PlaneTwoUnitUid(i, j)); }
    // The unit must exist, and the reference is good only until the next step, which may remove
    // the unit.
    float &Dep(int32_t i, int32_t j) { return Unit(i, j)->curDep[PlaneTwoCellIndexInUnit(i, j)]; }

    // Water volume of all interior cells (negative depths count as deficit).
    double Volume()
    {
        // Halo cells are left out, since they repeat water that neighbouring units hold.
        double v = 0;
        for (auto &[key, u] : sim->units)
            for (int c = 0; c < kUnitSize; ++c)
                if (u->interior[c])
                    v += (double)u->curDep[c];
        return v * sim->dxD * sim->dyD;
    }
};

} // namespace PlaneTwo::test
