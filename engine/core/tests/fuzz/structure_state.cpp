// The structure record (two side states) as storages, rivers and their
// connections save it, loaded into each kind of structure.
#include <cstdint>
#include <cstddef>

#include "core/drainage_pump.h"
#include "core/hydraulic_structure.h"
#include "core/stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BldgZero::CWeir weir;
    BldgZero::CSluice sluice;
    BldgZero::CIntake intake;
    BldgZero::CDrainagePump pump;
    for (BldgZero::CBaseHydraulicStructure* s :
         {static_cast<BldgZero::CBaseHydraulicStructure*>(&weir), static_cast<BldgZero::CBaseHydraulicStructure*>(&sluice),
          static_cast<BldgZero::CBaseHydraulicStructure*>(&intake), static_cast<BldgZero::CBaseHydraulicStructure*>(&pump)}) {
        Flowcore::MemoryStream m(data, size);
        s->LoadVar(m.Stream());
    }
    return 0;
}
