// Exported functions of the channel-network runoff model.
#include <memory>

#include "Flowcore.h"
#include "channel/channel_sim.h"
#include "core/ctrl.h"
#include "core/stream.h"
#include "terrain/terrain.h"

using ChannelNet::CCatchment;
using ChannelNet::CChannel;
using ChannelNet::CChannelNetSim;
using ChannelNet::CDrain;

// The constructor moves drains, channels and catchments out of the hand-over record, so their
// objects keep their addresses. The caller owns the returned pointer until it passes it to
// FcChannelNetSim_Register.
FLOWCORE_API CChannelNetSim* FcChannelNetTerrain_CreateSim(ChannelNet::CTerrain* terrain)
{
    return new CChannelNetSim(ChannelNet::TakeNetwork(*terrain));
}

FLOWCORE_API void FcChannelNetSim_Register(Flowcore::CCtrl* ctrl, CChannelNetSim* sim)
{
    // Ownership passes to the controller here: the caller must neither delete the sim afterwards
    // nor register it a second time.
    ctrl->RegisterSim(std::unique_ptr<CChannelNetSim>(sim));
}

FLOWCORE_API void FcChannelNetSim_SetCallbackGetPrecip(CChannelNetSim* sim, PrecipCallback cb)
{
    // Goes through the setter because every catchment holds its own copy of the callback. Runoff
    // already summed stays until the next SumPrecip.
    sim->SetPrecipCallback(cb);
}

FLOWCORE_API void FcChannelNetSim_SetCallbackIsUpdatedPrecip(CChannelNetSim* sim, IsUpdatedPrecipCallback cb)
{
    sim->isUpdatedPrecip = cb;
}

FLOWCORE_API void FcChannelNetSim_SetCallbackUserData(CChannelNetSim* sim, uint64_t userData)
{
    // Catchments copy this value in Configurate and Reconfigurate, so set it before them;
    // isUpdatedPrecip is called with the sim's own value.
    sim->callbackUserData = userData;
}

FLOWCORE_API void FcChannelNetSim_SetDtRange(CChannelNetSim* sim, float dtMax, float dtMin)
{
    // The maximum comes first in the argument list. Only the bounds change here; dt itself moves
    // at the next SetDtChecked, which Configurate and Reconfigurate call with dtMax.
    sim->dtMax = dtMax;
    sim->dtMin = dtMin;
}

FLOWCORE_API void FcChannelNetSim_Configurate(CChannelNetSim* sim) { sim->Configurate(); }

FLOWCORE_API void FcChannelNetSim_Reconfigurate(CChannelNetSim* sim, uint64_t userData, ReconfigurateCallback cb)
{
    sim->Reconfigurate(userData, cb);
}

FLOWCORE_API void FcChannelNetSim_Initialize(CChannelNetSim* sim, float rate) { sim->Initialize(rate); }

// Both drain indices are inclusive. Indices outside the existing drains are cut off and logged.
FLOWCORE_API void FcChannelNetSim_SetSumpWater(CChannelNetSim* sim, int firstDrain, int lastDrain, float rate)
{
    sim->SetSumpWater(firstDrain, lastDrain, rate);
}

FLOWCORE_API void FcChannelNetSim_SetEffPrecipRate(CChannelNetSim* sim, int firstDrain, int lastDrain, float rate)
{
    sim->SetEffPrecipRate(firstDrain, lastDrain, rate);
}

FLOWCORE_API void FcChannelNetSim_SetEquationMode(CChannelNetSim* sim, int mode) { sim->SetEquationMode(mode); }

FLOWCORE_API void FcChannelNetSim_SetEntireChannelParametersTachikawa2004(CChannelNetSim* sim, float n, float dm,
                                                                         float da, float ka, float beta)
{
    sim->SetEntireChannelParametersTachikawa2004(n, dm, da, ka, beta);
}

FLOWCORE_API void FcChannelNetSim_SetParametersTachikawa2004ToChannelsFromDrain(CChannelNetSim* sim, int firstDrain,
                                                                               int lastDrain, float n, float dm,
                                                                               float da, float ka, float beta)
{
    sim->SetParametersTachikawa2004ToChannelsFromDrain(firstDrain, lastDrain, n, dm, da, ka, beta);
}

FLOWCORE_API void FcChannelNetSim_SaveEnv(CChannelNetSim* sim, FlowcoreStream* stream) { sim->SaveEnv(*stream); }

FLOWCORE_API CChannelNetSim* FcChannelNetSim_LoadEnv(FlowcoreStream* stream)
{
    // The caller receives ownership, as with a newly created sim.
    return CChannelNetSim::LoadEnv(*stream).release();
}

FLOWCORE_API void FlowcoreFormmatter_Save(FlowcoreStream* stream, CChannelNetSim* sim) { sim->SaveEnv(*stream); }

FLOWCORE_API CChannelNetSim* FlowcoreFormmatter_Load(FlowcoreStream* stream, CChannelNetSim** out)
{
    // The return value and *out are the same object, so it must be released or registered once
    // only; out may be null.
    CChannelNetSim* sim = CChannelNetSim::LoadEnv(*stream).release();
    if (out)
        *out = sim;
    return sim;
}

FLOWCORE_API int FcChannelNetSim_GetChannelNum(CChannelNetSim* sim) { return static_cast<int>(sim->channels.size()); }

FLOWCORE_API CChannel* FcChannelNetSim_FetchChannel(CChannelNetSim* sim, int index)
{
    // Null for an index outside the channels.
    return sim->ChannelAt(index);
}

FLOWCORE_API int FcCatchmentNetSim_GetCatchmentNum(CChannelNetSim* sim)
{
    return static_cast<int>(sim->catchments.size());
}

FLOWCORE_API CCatchment* FcChannelNetSim_FetchCatchment(CChannelNetSim* sim, int index)
{
    if (index < 0 || static_cast<size_t>(index) >= sim->catchments.size())
        return nullptr;
    // Entries of the list can be empty, so null is possible for a valid index too, and the
    // catchment count includes such entries.
    return sim->catchments[index].get();
}

FLOWCORE_API int FcChannelNetSim_GetDrainNum(CChannelNetSim* sim) { return static_cast<int>(sim->drains.size()); }

// A channel's cells sit at the end of its arrays, so the getters skip the unused head. A negative
// firstCell is taken as 0 to keep the pointer inside the array.
static int FirstUsed(const CChannel* ch) { return ch->firstCell > 0 ? ch->firstCell : 0; }

// With cells 7 to 9 in use this gives 3, the number of elements readable from the pointers below.
FLOWCORE_API int FcChannelNetChannel_GetChannelCellNum(CChannel* ch) { return ch->lastCell - ch->firstCell + 1; }
FLOWCORE_API int32_t* FcChannelNetChannel_GetI(CChannel* ch) { return ch->i.data() + FirstUsed(ch); }
FLOWCORE_API int32_t* FcChannelNetChannel_GetJ(CChannel* ch) { return ch->j.data() + FirstUsed(ch); }
// Each accepted sub-step swaps depth, celerity and discharge with their next arrays. A pointer
// fetched earlier then refers to the scratch array, so fetch it again after every advance.
FLOWCORE_API float* FcChannelNetChannel_GetDep(CChannel* ch) { return ch->depth.data() + FirstUsed(ch); }
FLOWCORE_API float* FcChannelNetChannel_GetUa(CChannel* ch) { return ch->celerity.data() + FirstUsed(ch); }
// Discharge per unit width, not the total flow of the channel.
FLOWCORE_API float* FcChannelNetChannel_GetMa(CChannel* ch) { return ch->discharge.data() + FirstUsed(ch); }
FLOWCORE_API int FcChannelNetChannel_GetDownChannelI(CChannel* ch) { return ch->downChannelI; }
FLOWCORE_API int FcChannelNetChannel_GetDownChannelJ(CChannel* ch) { return ch->downChannelJ; }
FLOWCORE_API int FcChannelNetChannel_GetDownChannelId(CChannel* ch) { return ch->downChannelId; }
// Tells how to read the down id: zero or more is a cell of channel downChannelId, negative means
// downChannelId is a drain index.
FLOWCORE_API int FcChannelNetChannel_GetDownChannelSeq(CChannel* ch) { return ch->downChannelSeq; }

FLOWCORE_API int FcChannelNetCatchment_GetCellNum(CCatchment* c) { return c->cellNum; }
// Valid cells are the first GetCellNum entries.
FLOWCORE_API int32_t* FcChannelNetCatchment_GetI(CCatchment* c) { return c->i.data(); }
FLOWCORE_API int32_t* FcChannelNetCatchment_GetJ(CCatchment* c) { return c->j.data(); }
FLOWCORE_API int32_t* FcChannelNetCatchment_GetDownI(CCatchment* c) { return c->cellDownI.data(); }
FLOWCORE_API int32_t* FcChannelNetCatchment_GetDownJ(CCatchment* c) { return c->cellDownJ.data(); }
FLOWCORE_API int FcChannelNetCatchment_GetDownChannelId(CCatchment* c) { return c->downChannelId; }
FLOWCORE_API int FcChannelNetCatchment_GetDownChannelSeq(CCatchment* c) { return c->downChannelSeq; }

FLOWCORE_API int FcChannelNetDrain_GetI(CDrain* d) { return d->i; }
FLOWCORE_API int FcChannelNetDrain_GetJ(CDrain* d) { return d->j; }
// Cleared and summed anew at the start of each sub-step attempt, so it holds the inflow of the
// latest attempt, not a running total.
FLOWCORE_API float FcChannelNetDrain_GetOutletQa(CDrain* d) { return d->outletQa; }
