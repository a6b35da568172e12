#pragma once
// A raster served through the terrain's ground-data callback, an ESRI ASCII
// grid reader, and an independent priority-flood fill with D8 directions.

#include "terrain/terrain.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <queue>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace terrain_test {

// Cells (i, j) = (col, nj - 1 - row of the file); outside the raster or on a
// no-data value the ground is invalid.
struct Raster {
    int ni = 0, nj = 0;
    int i0 = 0, j0 = 0; // global cell of the raster's cell (0, 0)
    double dx = 1.0;
    double ratio = 1.0; // cell height / width; anisotropic cells when not 1
    std::vector<float> z;
    std::vector<uint8_t> ok;

    Raster() = default;
    Raster(int ni_, int nj_, float fill) : ni(ni_), nj(nj_), z(size_t(ni_) * nj_, fill), ok(size_t(ni_) * nj_, 1) {}
    bool Inside(int i, int j) const { return i >= 0 && j >= 0 && i < ni && j < nj; }
    bool Valid(int i, int j) const { return Inside(i, j) && ok[Idx(i, j)]; }
    size_t Idx(int i, int j) const { return size_t(j) * ni + i; }
    float& At(int i, int j) { return z[Idx(i, j)]; }
    float At(int i, int j) const { return z[Idx(i, j)]; }
};

inline void ServeGroundData(uint64_t user, double x0, double y0, TerrainGroundData* out)
{
    const Raster& r = *reinterpret_cast<const Raster*>(user);
    const int i0 = int(std::lround(x0 / r.dx)), j0 = int(std::lround(y0 / (r.dx * r.ratio)));
    for (int row = 0; row < 32; ++row)
        for (int col = 0; col < 32; ++col) {
            const int p = row * 32 + col, i = i0 + col - r.i0, j = j0 + row - r.j0;
            const bool v = r.Valid(i, j);
            out->valid[p] = v ? 1 : 0;
            out->glev[p] = v ? r.At(i, j) : 0.0f;
            out->ebot[p] = 0.7f;
            out->isSoil[p] = 1;
            out->effPrecipRate[p] = 1.0f;
            out->precipId[p] = 0;
        }
}

inline Raster ReadAsciiGrid(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    Raster r;
    std::string key;
    double value, nodata = -9999.0;
    // Header lines are "key value" until the first number; NODATA_value is optional.
    while (in >> std::ws && std::isalpha(in.peek()) && in >> key >> value) {
        if (key == "ncols") r.ni = int(value);
        else if (key == "nrows") r.nj = int(value);
        else if (key == "cellsize") r.dx = 1.0; // analysed on unit cells
        else if (key == "NODATA_value") nodata = value;
    }
    r.z.assign(size_t(r.ni) * r.nj, 0.0f);
    r.ok.assign(size_t(r.ni) * r.nj, 1);
    for (int row = 0; row < r.nj; ++row)
        for (int i = 0; i < r.ni; ++i) {
            if (!(in >> value))
                throw std::runtime_error(path + ": short grid at row " + std::to_string(row));
            const int j = r.nj - 1 - row;
            r.At(i, j) = float(value);
            r.ok[r.Idx(i, j)] = value != nodata;
        }
    return r;
}

// Priority-flood fill: every cell is raised to the lowest level at which
// water can leave it across the edge of the valid ground.
inline std::vector<float> PriorityFloodFill(const Raster& r)
{
    std::vector<float> f = r.z;
    std::vector<uint8_t> done(f.size(), 0);
    using Item = std::pair<float, size_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i) {
            if (!r.Valid(i, j))
                continue;
            bool edge = false;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di)
                    if (!r.Valid(i + di, j + dj))
                        edge = true;
            if (edge) {
                open.push({f[r.Idx(i, j)], r.Idx(i, j)});
                done[r.Idx(i, j)] = 1;
            }
        }
    while (!open.empty()) {
        const auto [level, idx] = open.top();
        open.pop();
        const int i = int(idx % r.ni), j = int(idx / r.ni);
        for (int dj = -1; dj <= 1; ++dj)
            for (int di = -1; di <= 1; ++di) {
                if (!r.Valid(i + di, j + dj))
                    continue;
                const size_t n = r.Idx(i + di, j + dj);
                if (done[n])
                    continue;
                done[n] = 1;
                f[n] = std::max(f[n], level);
                open.push({f[n], n});
            }
    }
    return f;
}

// D8 steepest-descent directions on a surface (bit 1 << k for E, NE, N, NW,
// W, SW, S, SE); an invalid neighbour is the steepest way out; 0 on flats.
// Drops are divided by the distance to the neighbour in cell widths.
inline std::vector<uint8_t> SteepestDirections(const Raster& r, const std::vector<float>& f)
{
    static const int di[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dj[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    const float ns = float(1.0 / r.ratio), dg = float(1.0 / std::sqrt(r.ratio * r.ratio + 1.0));
    const float w[8] = {1.0f, dg, ns, dg, 1.0f, dg, ns, dg};
    std::vector<uint8_t> dirs(f.size(), 0);
    for (int j = 0; j < r.nj; ++j)
        for (int i = 0; i < r.ni; ++i) {
            if (!r.Valid(i, j))
                continue;
            float v[8], m = -1.0f;
            for (int k = 0; k < 8; ++k) {
                const int a = i + di[k], b = j + dj[k];
                v[k] = r.Valid(a, b) ? (f[r.Idx(i, j)] - f[r.Idx(a, b)]) * w[k] : 3.0e38f;
                m = std::max(m, v[k]);
            }
            if (m <= 0.0f)
                continue;
            for (int k = 0; k < 8; ++k)
                if (v[k] == m)
                    dirs[r.Idx(i, j)] |= uint8_t(1u << k);
        }
    return dirs;
}

} // namespace terrain_test

namespace terrain_test {

// A terrain made through the exported functions, served from a raster.
class TerrainFixture {
public:
    explicit TerrainFixture(Raster raster, int maxCatchmentCells = 400) : r(std::move(raster))
    {
        handle = FcChannelNetTerrain_Create();
        if (r.ratio != 1.0)
            FcChannelNetTerrain_EnableAnisotropicCell(handle, true, r.ratio);
        FcChannelNetTerrain_SetResol(handle, r.dx);
        FcChannelNetTerrain_SetMaxCatchmentCellNum(handle, maxCatchmentCells);
        FcChannelNetTerrain_SetCallbackUserData(handle, reinterpret_cast<uint64_t>(&r));
        FcChannelNetTerrain_SetCallbackGetGroundData(handle, &ServeGroundData);
        FcChannelNetTerrain_SetAnimationMode(handle, 0);
    }
    ~TerrainFixture() { FcChannelNetTerrain_Destroy(handle); }
    TerrainFixture(const TerrainFixture&) = delete;
    TerrainFixture& operator=(const TerrainFixture&) = delete;

    ChannelNet::CTerrain& T() { return *handle; }

    // Raster cell (i, j) in global cells.
    int Gi(int i) const { return i + r.i0; }
    int Gj(int j) const { return j + r.j0; }

    int Drain(int i, int j, bool build = true)
    {
        return FcChannelNetSim_SetDrain(handle, (Gi(i) + 0.5) * r.dx, (Gj(j) + 0.5) * r.dx * r.ratio, build);
    }

    // The unit holding global cell (i, j) as an owned cell, and its index.
    // Raster cell (i, j): its unit and local index.
    ChannelNet::CTerrainUnit* Unit(int i, int j)
    {
        using namespace ChannelNet;
        return T().FindUnit(UnitKey(UnitIndexOfCell(Gi(i)), UnitIndexOfCell(Gj(j))));
    }
    int Local(int i, int j) const
    {
        return ChannelNet::LocalColOfCell(Gj(j)) * 32 + ChannelNet::LocalColOfCell(Gi(i));
    }
    uint16_t Flags(int i, int j)
    {
        auto* u = Unit(i, j);
        return u ? u->cellFlags[Local(i, j)] : 0;
    }
    bool InWatershed(int i, int j) { return (Flags(i, j) & ChannelNet::kFlagWatershed) != 0; }

    Raster r;
    ChannelNet::CTerrain* handle;
};

} // namespace terrain_test
