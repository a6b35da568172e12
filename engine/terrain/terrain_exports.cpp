// Exported set-up functions of the channel-network terrain.
#include "Flowcore.h"
#include "terrain/terrain.h"

using ChannelNet::CTerrain;

// Wraps a CTerrain in free functions so that a caller can drive it through a plain pointer. The
// pointer comes from the create function and goes back to the destroy function; the calls between
// dereference it unchecked, so it must be non-null and still alive. Most setters just store a
// value or callback in a field, while resolution, cell anisotropy, drains and configuration go
// through the terrain's own methods.
FLOWCORE_API CTerrain* FcChannelNetTerrain_Create(void) { return new CTerrain(); }

// Pairs with the new in the create function, so callers must not free the pointer by other means.
// Null is a no-op.
FLOWCORE_API void FcChannelNetTerrain_Destroy(CTerrain* terrain) { delete terrain; }

FLOWCORE_API void FcChannelNetTerrain_SetResol(CTerrain* terrain, double resol) { terrain->SetResol(resol); }

FLOWCORE_API bool FcChannelNetTerrain_EnableAnisotropicCell(CTerrain* terrain, bool enable, double ratio)
{
    return terrain->EnableAnisotropicCell(enable, ratio);
}

// Stored as given, with no range check here.
FLOWCORE_API void FcChannelNetTerrain_SetAnimationMode(CTerrain* terrain, int mode) { terrain->animationMode = mode; }

FLOWCORE_API void FcChannelNetTerrain_SetMaxCatchmentCellNum(CTerrain* terrain, int n) { terrain->maxCatchmentCellNum = n; }

FLOWCORE_API void FcChannelNetTerrain_SetMinSlopeGrad(CTerrain* terrain, float g) { terrain->minSlopeGrad = g; }

FLOWCORE_API void FcChannelNetTerrain_SetTruncateByDrainGlev(CTerrain* terrain, bool on) { terrain->truncateByDrainGlev = on; }

FLOWCORE_API void FcChannelNetTerrain_SetWatershedGlevError(CTerrain* terrain, float e) { terrain->watershedGlevError = e; }

FLOWCORE_API void FcChannelNetTerrain_SetDefaultEbot(CTerrain* terrain, float v) { terrain->defaultEbot = v; }

FLOWCORE_API void FcChannelNetTerrain_SetDefaultEffPrecipRate(CTerrain* terrain, float v) { terrain->defaultEffPrecipRate = v; }

// Held as a 64-bit integer; if it carries a pointer, ownership stays with the caller.
FLOWCORE_API void FcChannelNetTerrain_SetCallbackUserData(CTerrain* terrain, uint64_t userData)
{
    terrain->callbackUserData = userData;
}

// Only the pointer is kept and nothing is called here; setting it again replaces the previous
// callback.
FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGlev(CTerrain* terrain, FcTerrainCallback cb) { terrain->getGlev = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEbot(CTerrain* terrain, FcTerrainCallback cb) { terrain->getEbot = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetIsSoil(CTerrain* terrain, FcTerrainCallback cb) { terrain->getIsSoil = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEffPrecipRate(CTerrain* terrain, FcTerrainCallback cb)
{
    terrain->getEffPrecipRate = cb;
}

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetValid(CTerrain* terrain, FcTerrainCallback cb) { terrain->getValid = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetPrecipId(CTerrain* terrain, FcTerrainCallback cb)
{
    terrain->getPrecipId = cb;
}

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGroundData(CTerrain* terrain, FcTerrainGroundDataCallback cb)
{
    terrain->getGroundData = cb;
}

FLOWCORE_API int32_t FcChannelNetSim_SetDrain(CTerrain* terrain, double x, double y, bool buildNetwork)
{
    return terrain->SetDrain(x, y, buildNetwork);
}

// The flag is passed on by address and not read here, so it must outlive the call.
FLOWCORE_API bool FcChannelNetTerrain_Configurate(CTerrain* terrain, const uint8_t* keepRunning)
{
    return terrain->Configurate(keepRunning);
}

// Counts the halo: 32 columns, of which 28 are owned. Neighbouring units therefore start 28 cells
// apart, and local column 2 of unit 1 is global column 28 * 1 - 2 + 2 = 28.
FLOWCORE_API int FcChannelNetTerrain_GetIm(void) { return ChannelNet::kUnitCells; }

// Units are square, so a unit array holds 32 * 32 = 1024 cells, indexed as row * 32 + column.
FLOWCORE_API int FcChannelNetTerrain_GetJm(void) { return ChannelNet::kUnitCells; }
