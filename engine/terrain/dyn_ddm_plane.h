#pragma once
// An unbounded plane of square cell units loaded on demand: the unit key and
// index arithmetic, the unit base with its neighbour links, and the plane that
// owns the units in ascending key order.

#include "terrain/terrain_grid.h"

#include <cstdint>
#include <map>
#include <memory>

namespace ChannelNet {

// Units of N x N cells with a halo of H cells on every side.
template <int N, int H>
struct TDynDdmPlaneUid {
    static constexpr int kCells = N;
    static constexpr int kHalo = H;
    static constexpr int kOwned = N - 2 * H;
    static constexpr int kSize = N * N;

    static uint64_t Key(int ui, int uj) { return UnitKey(ui, uj); }
    static int KeyUi(uint64_t key) { return ChannelNet::KeyUi(key); }
    static int KeyUj(uint64_t key) { return ChannelNet::KeyUj(key); }
    static int UnitIndex(int i) { return FloorDiv(i, kOwned); }
    static int LocalIndex(int i) { return FloorMod(i, kOwned) + kHalo; }
};

// Neighbour slots: i-1, i+1, j-1, j+1, (i-1,j-1), (i+1,j-1), (i-1,j+1), (i+1,j+1).
template <class Unit, class Uid, int H>
class TDynDdmPlaneUnit {
public:
    virtual ~TDynDdmPlaneUnit() = default;
    Unit* nb[8] = {};
};

template <class Unit, class Uid>
class TDynDdmPlane {
public:
    virtual ~TDynDdmPlane() = default;

    // Slot 0: the unit with the key; a missing one is built, configured,
    // linked with its loaded neighbours and loaded.
    virtual Unit* GetOrCreateUnit(uint64_t key)
    {
        if (Unit* found = FindUnit(key))
            return found;
        return &CreateUnit(key);
    }
    virtual void ConfigureUnit(uint64_t key, Unit& unit) = 0;
    virtual void LoadUnit(uint64_t key, Unit& unit) = 0;
    virtual void SyncUnitHalo(Unit& unit) = 0;

    Unit* FindUnit(uint64_t key) const
    {
        auto it = units.find(key);
        return it == units.end() ? nullptr : it->second.get();
    }

    std::map<uint64_t, std::unique_ptr<Unit>> units;

protected:
    Unit& CreateUnit(uint64_t key)
    {
        auto owned = std::make_unique<Unit>();
        Unit& unit = *owned;
        units.emplace(key, std::move(owned));
        ConfigureUnit(key, unit);
        const int ui = Uid::KeyUi(key), uj = Uid::KeyUj(key);
        for (int s = 0; s < 8; ++s) {
            Unit* n = FindUnit(Uid::Key(ui + kNbDi[s], uj + kNbDj[s]));
            if (!n)
                continue;
            unit.nb[s] = n;
            n->nb[OppositeSlot(s)] = &unit;
        }
        LoadUnit(key, unit);
        return unit;
    }
};

} // namespace ChannelNet
