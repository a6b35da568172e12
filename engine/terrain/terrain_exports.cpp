// Exported set-up functions of the channel-network terrain.
#include "Flowcore.h"
#include "terrain/terrain.h"

using ChannelNet::CTerrain;

namespace {
CTerrain* T(void* h) { return static_cast<CTerrain*>(h); }
} // namespace

FLOWCORE_API void* FcChannelNetTerrain_Create(void) { return new CTerrain(); }

FLOWCORE_API void FcChannelNetTerrain_Destroy(void* terrain) { delete T(terrain); }

FLOWCORE_API void FcChannelNetTerrain_SetResol(void* terrain, double resol) { T(terrain)->SetResol(resol); }

FLOWCORE_API bool FcChannelNetTerrain_EnableAnisotropicCell(void* terrain, bool enable, double ratio)
{
    return T(terrain)->EnableAnisotropicCell(enable, ratio);
}

FLOWCORE_API void FcChannelNetTerrain_SetAnimationMode(void* terrain, int mode) { T(terrain)->animationMode = mode; }

FLOWCORE_API void FcChannelNetTerrain_SetMaxCatchmentCellNum(void* terrain, int n) { T(terrain)->maxCatchmentCellNum = n; }

FLOWCORE_API void FcChannelNetTerrain_SetMinSlopeGrad(void* terrain, float g) { T(terrain)->minSlopeGrad = g; }

FLOWCORE_API void FcChannelNetTerrain_SetTruncateByDrainGlev(void* terrain, bool on) { T(terrain)->truncateByDrainGlev = on; }

FLOWCORE_API void FcChannelNetTerrain_SetWatershedGlevError(void* terrain, float e) { T(terrain)->watershedGlevError = e; }

FLOWCORE_API void FcChannelNetTerrain_SetDefaultEbot(void* terrain, float v) { T(terrain)->defaultEbot = v; }

FLOWCORE_API void FcChannelNetTerrain_SetDefaultEffPrecipRate(void* terrain, float v) { T(terrain)->defaultEffPrecipRate = v; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackUserData(void* terrain, uint64_t userData)
{
    T(terrain)->callbackUserData = userData;
}

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGlev(void* terrain, FcTerrainCallback cb) { T(terrain)->getGlev = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEbot(void* terrain, FcTerrainCallback cb) { T(terrain)->getEbot = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetIsSoil(void* terrain, FcTerrainCallback cb) { T(terrain)->getIsSoil = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetEffPrecipRate(void* terrain, FcTerrainCallback cb)
{
    T(terrain)->getEffPrecipRate = cb;
}

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetValid(void* terrain, FcTerrainCallback cb) { T(terrain)->getValid = cb; }

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetPrecipId(void* terrain, FcTerrainCallback cb)
{
    T(terrain)->getPrecipId = cb;
}

FLOWCORE_API void FcChannelNetTerrain_SetCallbackGetGroundData(void* terrain, FcTerrainGroundDataCallback cb)
{
    T(terrain)->getGroundData = cb;
}

FLOWCORE_API int32_t FcChannelNetSim_SetDrain(void* terrain, double x, double y, bool buildNetwork)
{
    return T(terrain)->SetDrain(x, y, buildNetwork);
}

FLOWCORE_API bool FcChannelNetTerrain_Configurate(void* terrain, const uint8_t* keepRunning)
{
    return T(terrain)->Configurate(keepRunning);
}

FLOWCORE_API int FcChannelNetTerrain_GetIm(void) { return ChannelNet::kUnitCells; }

FLOWCORE_API int FcChannelNetTerrain_GetJm(void) { return ChannelNet::kUnitCells; }
