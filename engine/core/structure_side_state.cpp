// Field-by-field encoding of the 36-byte side-state record.

#include "core/structure_side_state.h"

#include "core/stream.h"

namespace Flowcore {

// Fixed offsets keep the record independent of the compiler's struct layout; out must have room
// for kEncodedSize bytes.
void StructureSideState::Encode(uint8_t* out) const
{
    PutF32(out + 0, waterLevel);
    PutF32(out + 4, depth);
    PutF32(out + 8, groundLevel);
    PutF32(out + 12, coefficient);
    PutF32(out + 16, discharge);
    // Written as zero whatever the field holds, like the pad byte below, although Decode keeps
    // both as read: saving a loaded record may therefore change these bytes.
    PutF32(out + 20, 0.0f);  // reserved
    PutF32(out + 24, sideDischarge);
    PutF32(out + 28, sideVolume);
    out[32] = wet;
    out[33] = 0;  // padding
    PutU16(out + 34, bits);
}

void StructureSideState::Decode(const uint8_t* in)
{
    waterLevel = GetF32(in + 0);
    depth = GetF32(in + 4);
    groundLevel = GetF32(in + 8);
    coefficient = GetF32(in + 12);
    discharge = GetF32(in + 16);
    reserved = GetF32(in + 20);
    sideDischarge = GetF32(in + 24);
    sideVolume = GetF32(in + 28);
    wet = in[32];
    pad = in[33];
    bits = GetU16(in + 34);
}

}  // namespace Flowcore
