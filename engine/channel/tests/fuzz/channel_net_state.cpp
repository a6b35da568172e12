// The channel-network state record as the terrain cache holds it: a model
// read from the bytes, then written and read back when it loaded.
#include <cstdint>
#include <cstddef>
#include <memory>
#include <vector>

#include "Flowcore.h"
#include "channel/channel_sim.h"
#include "core/stream.h"

namespace {

int64_t Append(void* user, void* buffer, uint64_t count)
{
    auto* out = static_cast<std::vector<uint8_t>*>(user);
    out->insert(out->end(), static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + count);
    return static_cast<int64_t>(count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Flowcore::MemoryStream m(data, size);
    std::unique_ptr<ChannelNet::CChannelNetSim> sim(FcChannelNetSim_LoadEnv(&m.Stream()));
    if (!sim)
        return 0;
    std::vector<uint8_t> saved;
    FlowcoreStream* w = FlowcoreStream_Connect(&saved, &Append, nullptr);
    FcChannelNetSim_SaveEnv(sim.get(), w);
    FlowcoreStream_Disconnect(w);
    Flowcore::MemoryStream again(saved.data(), saved.size());
    std::unique_ptr<ChannelNet::CChannelNetSim> reloaded(FcChannelNetSim_LoadEnv(&again.Stream()));
    return 0;
}
