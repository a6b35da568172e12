// The river state record (head, units, boundary conditions and structures)
// loaded into the river its seeds were saved from.
#include <cstdint>
#include <cstdlib>
#include <cstddef>

#include "core/stream.h"
#include "river/tests/fuzz/river_state_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Flowcore::CCtrl* ctrl = FcCtrl_Create();
    static RiverOne::CRiverOneSim* river = RiverOne::test::MakeStateRiver(ctrl);
    static const size_t recordSize = RiverOne::test::SaveBytes(river).size();
    Flowcore::MemoryStream m(data, size);
    const bool loaded = river->LoadVar(m.Stream());
    // The river's shape fixes the record: it loads exactly when it is whole.
    if (loaded != (size >= recordSize))
        std::abort();
    return 0;
}
