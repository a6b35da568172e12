#pragma once
// The 36-byte side-state record a structure's owner fills per side, and the
// structure's own output records. Written raw to state files, so its
// encoding is fixed: eight float32 fields, wet byte, pad byte, uint16 bits.

#include <cstddef>
#include <cstdint>

namespace Flowcore {

// Capability bits tested by the structures.
enum SideBits : uint16_t {
    kSideLevelValid = 0x001,
    kSideGroundValid = 0x004,
    kSideDischargeValid = 0x040,
    kSideVolumeValid = 0x080,
    kSideWetValid = 0x100,
};

struct StructureSideState {
    float waterLevel = 0.0f;
    float depth = 0.0f;        // input: depth of the side; output: head of the last calculation
    float groundLevel = 0.0f;
    float coefficient = 0.0f;  // output: factor that multiplies the head
    float discharge = 0.0f;    // output: structure discharge, positive from upper to lower
    float reserved = 0.0f;
    float sideDischarge = 0.0f;  // input: discharge of the side
    float sideVolume = 0.0f;     // input: water volume of the side
    uint8_t wet = 0;
    uint8_t pad = 0;
    uint16_t bits = 0;

    static constexpr size_t kEncodedSize = 36;
    void Encode(uint8_t* out) const;
    void Decode(const uint8_t* in);
};

}  // namespace Flowcore
