// Exported functions of the plane's boundary conditions and gauges.
#include "Flowcore.h"
#include "plane/plane_bcond.h"
#include "plane/plane_gauge.h"
#include "plane/plane_sim.h"

using PlaneTwo::CPlaneTwoSim;

// Dereferences the plane handle without a null check, as do the other exports here, so the caller
// must pass a live plane.
FLOWCORE_API int32_t FcPlane_AddBCondTunnel(CPlaneTwoSim* plane, double x0, double y0, double x1, double y1,
                                            float width, float height)
{
    return PlaneTwoBCond::AddTunnel(*plane, x0, y0, x1, y1, width, height);
}

FLOWCORE_API bool FcPlane_SetBCondTunnelEquationMode(CPlaneTwoSim* plane, int32_t index, int32_t mode)
{
    return PlaneTwoBCond::SetTunnelEquationMode(*plane, index, mode);
}

FLOWCORE_API bool FcPlane_SetBCondTunnelParameterForSiphon(CPlaneTwoSim* plane, int32_t index, float length,
                                                           uint8_t circular, float diameter, float roughness,
                                                           float loss)
{
    // The flag crosses the interface as a byte, and any nonzero value counts as circular, 2 as
    // well as 1.
    return PlaneTwoBCond::SetTunnelSiphon(*plane, index, length, circular != 0, diameter, roughness, loss);
}

FLOWCORE_API int32_t FcPlane_AddBCondPumpTs(CPlaneTwoSim* plane, double x0, double y0, double x1, double y1,
                                            const float* series, int32_t count)
{
    return PlaneTwoBCond::AddPumpTs(*plane, x0, y0, x1, y1, series, count);
}

// Returns the boundary's index, which the update call needs. In modeBits, 1 imposes level and
// depth, 2 the U face and 4 the V face, so 5 leaves the U face alone. The rest level is applied
// only when keepValues is zero.
FLOWCORE_API int32_t FcPlane_AddBCondFixedWaterLevel(CPlaneTwoSim* plane, int32_t i, int32_t j, float restLevel,
                                                     uint8_t modeBits, uint8_t keepValues)
{
    return PlaneTwoBCond::AddFixedWaterLevel(*plane, i, j, restLevel, modeBits, keepValues);
}

// An index out of range or of another kind is ignored without notice. Only the last two records
// are kept and mixed linearly: levels 1.0 at t = 10 and 2.0 at t = 20 give 1.5 at t = 15. Outside
// that span the last values stay, so records must arrive in time order and reach ahead of the
// step.
FLOWCORE_API void FcPlane_UpdateBCondFixedWaterLevel(CPlaneTwoSim* plane, int32_t index, double t, float level,
                                                     float depth, float u, float v)
{
    PlaneTwoBCond::UpdateFixedWaterLevel(*plane, index, t, level, depth, u, v);
}

FLOWCORE_API int32_t FcPlane_AddBCondWall(CPlaneTwoSim* plane, const double* points, int32_t count)
{
    return PlaneTwoBCond::AddWall(*plane, points, count);
}

FLOWCORE_API float FcPlaneTwoWaterLevelGauge_GetWaterLevel(PlaneTwo::CPlaneTwoWaterLevelGauge* gauge)
{
    // Gives the level stored by the gauge's last update; nothing is recomputed here.
    return gauge->waterLevel;
}

FLOWCORE_API float FcPlaneTwoWaterLevelGauge_GetWaterDepth(PlaneTwo::CPlaneTwoWaterLevelGauge* gauge)
{
    // A negative cell depth comes through as it is, whereas the level treats it as zero.
    return gauge->depth;
}
