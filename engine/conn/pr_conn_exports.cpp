// Exported functions of the plane-river connection.
#include <cstring>

#include "Flowcore.h"
#include "conn/pr_conn.h"
#include "core/ctrl.h"
#include "levee/levee_sim.h"
#include "plane/plane_sim.h"
#include "river/river_sim.h"

using Flowcore::CPRConn;
using Flowcore::CPRConnUnit;
using Flowcore::CPRConnUnitTerminalCell;

// Ownership passes to the controller with the unique_ptr, so the caller holds a borrowed handle
// and must not delete it.
FLOWCORE_API CPRConn *FcPRConn_Create(Flowcore::CCtrl *ctrl)
{
    return ctrl->RegisterConn(std::make_unique<CPRConn>());
}

FLOWCORE_API bool FcPRConn_SetSims(CPRConn *conn, RiverOne::CRiverOneSim *river, PlaneTwo::CPlaneTwoSim *plane)
{
    return conn->SetSims(river, plane);
}

// Reports true whatever came of the call; the caller learns how many units were built from
// FcPRConn_GetUnitNum.
FLOWCORE_API bool FcPRConn_Configurate(CPRConn *conn)
{
    conn->Configurate();
    return true;
}

FLOWCORE_API void FcPRConn_SetLinkUpdateInterval(CPRConn *conn, double interval) { conn->linkUpdateInterval = interval; }

// Side 1 selects the right bank, and every other value, 0 included, selects the left.
FLOWCORE_API void FcPRConn_SetEnableLateralUnits(CPRConn *conn, uint8_t side, uint8_t value)
{
    (side == 1 ? conn->lateralRight : conn->lateralLeft) = value;
}

// End 1 selects the first end and any other value the last. The whole record is replaced and its
// leading flag set to 1, so a repeated call moves the terminal to the new cell and axis.
FLOWCORE_API void FcPRConn_SetEnableTerminalUnit(CPRConn *conn, uint8_t end, int32_t i, int32_t j, uint8_t axis)
{
    (end == 1 ? conn->terminalFirst : conn->terminalLast) = {1, i, j, axis};
}

FLOWCORE_API void FcPRConn_SetRiverConnectionMode(CPRConn *conn, int32_t mode) { conn->riverConnectionMode = mode; }

FLOWCORE_API void FcPRConn_SetSideOverFlowCoefThetaMode(CPRConn *conn, int32_t mode)
{
    conn->sideOverFlowCoefThetaMode = mode;
}

FLOWCORE_API void FcPRConn_SetExpressionOfRiverLine(CPRConn *conn, int32_t e) { conn->SetExpressionOfRiverLine(e); }
FLOWCORE_API void FcPRConn_SetEnable(CPRConn *conn, uint8_t flag) { conn->enable = flag; }
FLOWCORE_API void FcPRConn_SetOnewayRToP(CPRConn *conn, uint8_t flag) { conn->onewayRToP = flag; }
FLOWCORE_API void FcPRConn_SetEnableRiverWidth(CPRConn *conn, uint8_t flag) { conn->enableRiverWidth = flag; }
FLOWCORE_API int32_t FcPRConn_GetUnitNum(CPRConn *conn) { return (int32_t)conn->units.size(); }

FLOWCORE_API bool FcPRConn_GetState(CPRConn *conn, int32_t index, void *record)
{
    if (index < 0 || (size_t)index >= conn->units.size() || !record)
        return false;
    const CPRConnUnit &u = *conn->units[(size_t)index];
    const int32_t v[4] = {u.riverCell, (int32_t)u.isRight, u.planeI, u.planeJ};
    uint8_t *out = static_cast<uint8_t *>(record);
    // Shifting the unsigned value keeps the layout independent of the host's byte order and well
    // defined for negatives: -1 becomes four bytes of 255.
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 4; ++b)
            out[4 * k + b] = (uint8_t)((uint32_t)v[k] >> (8 * b));
    return true;
}

// The cursor lives in the connection, so two loops over the same connection disturb each other.
// The units stay owned by the connection.
FLOWCORE_API CPRConnUnit *FcPRConn_GetFirstConnUnit(CPRConn *conn)
{
    conn->unitCursor = 0;
    return conn->units.empty() ? nullptr : conn->units[0].get();
}

FLOWCORE_API CPRConnUnit *FcPRConn_GetNextConnUnit(CPRConn *conn)
{
    // The cursor stops at the unit count, so calls past the end keep returning null. With two
    // units, the first call here gives unit 1, and later ones null.
    if (conn->unitCursor < conn->units.size())
        ++conn->unitCursor;
    return conn->unitCursor < conn->units.size() ? conn->units[conn->unitCursor].get() : nullptr;
}

FLOWCORE_API bool FcPRConn_AddLeveeOneSim(CPRConn *conn, LeveeOne::CLeveeOneSim *levee)
{
    // The handle may be any model: its kind is checked before it is used as a levee.
    return conn->AddLeveeOneSim(reinterpret_cast<Flowcore::CBaseSim *>(levee));
}

FLOWCORE_API bool FcPRConn_ConfigurateWithLeveeOneSim(CPRConn *conn, LeveeOne::CLeveeOneSim *levee)
{
    return conn->ConfigurateWithLeveeOneSim(levee);
}

FLOWCORE_API CPRConnUnitTerminalCell *FcPRConn_GetTerminalUnitAtFront(CPRConn *conn)
{
    return conn->terminals[0].get();
}

// Terminals fill the slots in order: the last end sits in slot 1 when the first end is enabled
// too, otherwise in slot 0, where the front getter finds it as well.
FLOWCORE_API CPRConnUnitTerminalCell *FcPRConn_GetTerminalUnitAtBack(CPRConn *conn)
{
    return conn->terminalFirst.enabled ? conn->terminals[1].get() : conn->terminals[0].get();
}

FLOWCORE_API void FcPRConnUnit_SetEnable(CPRConnUnit *u, uint8_t flag) { u->enabled = flag; }
FLOWCORE_API float FcPRConnUnit_GetLength(CPRConnUnit *u) { return u->length; }
FLOWCORE_API float FcPRConnUnit_GetRiverGlev(CPRConnUnit *u) { return u->riverBed; }
FLOWCORE_API float FcPRConnUnit_GetLeveelev(CPRConnUnit *u) { return u->leveeLevel; }
FLOWCORE_API float FcPRConnUnit_GetPlaneGlev(CPRConnUnit *u) { return u->planeGlev; }
FLOWCORE_API uint8_t FcPRConnUnit_GetIsRight(CPRConnUnit *u) { return u->isRight; }
FLOWCORE_API int32_t FcPRConnUnit_GetPlaneI(CPRConnUnit *u) { return u->planeI; }
FLOWCORE_API int32_t FcPRConnUnit_GetPlaneJ(CPRConnUnit *u) { return u->planeJ; }
FLOWCORE_API int32_t FcPRConnUnit_GetRiverI(CPRConnUnit *u) { return u->riverCell; }
// Reading leaves the running total in place; a caller that wants amounts per period must clear it
// after each read.
FLOWCORE_API float FcPRConnUnit_GetSumQa(CPRConnUnit *u) { return (float)u->sumQa; }
FLOWCORE_API void FcPRConnUnit_ClearSumQa(CPRConnUnit *u) { u->sumQa = 0; }
FLOWCORE_API float FcPRConnUnitTerminalCell_GetSumQa(CPRConnUnitTerminalCell *c) { return c->sumQa; }
FLOWCORE_API void FcPRConnUnitTerminalCell_ClearSumQa(CPRConnUnitTerminalCell *c) { c->sumQa = 0; }
FLOWCORE_API int32_t FcPRConnUnitTerminalCell_GetRiverI(CPRConnUnitTerminalCell *c) { return c->riverCell; }
