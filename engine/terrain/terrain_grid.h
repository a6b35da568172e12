#pragma once
// Cell units of the terrain raster: 32 x 32 cells, of which the inner 28 x 28
// are owned and a 2-cell halo repeats the neighbours' cells. Unit keys,
// local indices, neighbour directions and the halo exchange live here.

#include <algorithm>
#include <cfloat>
#include <cstdint>

namespace ChannelNet {

constexpr int kUnitCells = 32;
constexpr int kUnitHalo = 2;
constexpr int kUnitOwned = kUnitCells - 2 * kUnitHalo; // 28
constexpr int kUnitSize = kUnitCells * kUnitCells;     // 1024

// cellFlags bits.
enum : uint16_t {
    kFlagDrain = 0x0001,
    kFlagWatershed = 0x0002,
    kFlagSource = 0x0004,
    kFlagTributaryEnd = 0x0008,
    kFlagPit = 0x0010,
    kFlagChannel = 0x0020,
    kFlagFilled = 0x0040,
    kFlagNetworkDrain = 0x0080,
    kFlagQueued = 0x0200,
    kFlagDirAssigned = 0x0800,
    kFlagReached = 0x1000,
};

// Neighbour k (E, NE, N, NW, W, SW, S, SE) has direction bit 1 << k.
constexpr int kDirOffset[8] = {+1, +33, +32, +31, -1, -33, -32, -31};
constexpr int kDirDi[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kDirDj[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Order in which one direction is chosen from several bits: N, E, S, W, NW, NE, SE, SW.
constexpr uint8_t kDirPriority[8] = {0x04, 0x01, 0x40, 0x10, 0x08, 0x02, 0x80, 0x20};

inline uint8_t OppositeDirs(uint8_t b) { return static_cast<uint8_t>((b << 4) | (b >> 4)); }

inline uint8_t PickDirection(uint8_t bits)
{
    for (uint8_t d : kDirPriority)
        if (bits & d)
            return d;
    return 0;
}

inline int DirIndex(uint8_t bit)
{
    for (int k = 0; k < 8; ++k)
        if (bit == (1u << k))
            return k;
    return -1;
}

inline int FloorDiv(int a, int b)
{
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

inline int FloorMod(int a, int b) { return a - FloorDiv(a, b) * b; }

inline uint64_t UnitKey(int ui, int uj)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(ui)) << 32) | static_cast<uint32_t>(uj);
}
inline int KeyUi(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32)); }
inline int KeyUj(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }

inline int UnitIndexOfCell(int i) { return FloorDiv(i, kUnitOwned); }
inline int LocalColOfCell(int i) { return FloorMod(i, kUnitOwned) + kUnitHalo; }

inline int LocalCol(int p) { return p & 31; }
inline int LocalRow(int p) { return p >> 5; }
inline bool IsOwned(int p)
{
    const int c = LocalCol(p), r = LocalRow(p);
    return c >= 2 && c <= 29 && r >= 2 && r <= 29;
}
inline int GlobalI(uint64_t key, int p) { return kUnitOwned * KeyUi(key) - kUnitHalo + LocalCol(p); }
inline int GlobalJ(uint64_t key, int p) { return kUnitOwned * KeyUj(key) - kUnitHalo + LocalRow(p); }

// Neighbour-unit slots: i-1, i+1, j-1, j+1, (i-1,j-1), (i+1,j-1), (i-1,j+1), (i+1,j+1).
constexpr int kNbDi[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
constexpr int kNbDj[8] = {0, 0, -1, 1, -1, -1, 1, 1};
inline int NeighbourSlot(int di, int dj)
{
    // Rows dj = -1, 0, +1; columns di = -1, 0, +1.
    static constexpr int kSlot[9] = {4, 2, 5, 0, -1, 1, 6, 3, 7};
    return kSlot[(dj + 1) * 3 + (di + 1)];
}
inline int OppositeSlot(int s) { return NeighbourSlot(-kNbDi[s], -kNbDj[s]); }

// Copies the block of dst's halo that faces the neighbour src at unit offset
// (di, dj) from src's owned cells of the same global positions.
template <class T>
void CopyHaloFrom(T* dst, const T* src, int di, int dj)
{
    const int c0 = di < 0 ? 0 : (di > 0 ? 30 : 2), c1 = di < 0 ? 1 : (di > 0 ? 31 : 29);
    const int r0 = dj < 0 ? 0 : (dj > 0 ? 30 : 2), r1 = dj < 0 ? 1 : (dj > 0 ? 31 : 29);
    const int shift = 28 * dj * 32 + 28 * di;
    if (di != 0) {
        // Two cells a row: a library call per row would cost more than the copy.
        for (int r = r0; r <= r1; ++r) {
            dst[r * 32 + c0] = src[r * 32 + c0 - shift];
            dst[r * 32 + c0 + 1] = src[r * 32 + c0 + 1 - shift];
        }
        return;
    }
    // Rows of 28 owned cells: a fixed length lets the compiler copy them
    // inline instead of calling the library for each.
    (void)c1;
    for (int r = r0; r <= r1; ++r) {
        const T* from = src + r * 32 + c0 - shift;
        T* to = dst + r * 32 + c0;
        for (int c = 0; c < kUnitOwned; ++c)
            to[c] = from[c];
    }
}

// Copies a rectangle of cells between two units' arrays.
template <class T>
void CopyBlock(T* dst, int dstRow, int dstCol, const T* src, int srcRow, int srcCol, int rows, int cols)
{
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            dst[(dstRow + r) * 32 + dstCol + c] = src[(srcRow + r) * 32 + srcCol + c];
}

} // namespace ChannelNet
