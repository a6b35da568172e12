#pragma once
// Boundary conditions of the plane model: tunnels and pumps between two
// distant cells, fixed water levels, walls over cell faces and angled
// borders. They act between the kernel phases of a step and write straight
// into the unit arrays, so every value they write is mirrored into the halo
// copies that neighbouring units hold of the cell.

#include <cstdint>
#include <vector>

#include "core/tsrecord.h"
#include "plane/plane_unit.h"

namespace PlaneTwoBCond {

using PlaneTwo::CPlaneTwoSim;
using PlaneTwo::CPlaneTwoSimUnit;

enum Kind : int { kTunnel = 2, kPump = 4, kFixedWaterLevel = 6, kWall = 7, kAngledBorder = 15 };

// How far a write to a cell reaches: the cell only, also the halo copy in
// the edge neighbour, or also the copy in the diagonal neighbour.
enum class Reach : uint8_t { Own, Edges, Corners };

enum class Array : uint8_t { Wlev, CurU, CurQx, CurV, CurQy, NextDep, NextU, NextQx, NextV, NextQy };

void SetCell(CPlaneTwoSimUnit &u, int32_t c, Array a, float value, Reach reach);
void SetWetFlag(CPlaneTwoSimUnit &u, int32_t c, uint8_t value, Reach reach);
// Edges for a cell of interior row or column 1 or 30, Corners for the four
// interior corner cells when corner copies are wanted, else Own.
Reach ReachOf(int32_t c, bool corners);

// Bits of the unit edges next to an in-unit cell: 1 column 30, 0x10 column
// 1, 4 row 30, 0x40 row 1; 2, 8, 0x80, 0x20 for the corners 990, 961, 62, 33.
uint8_t PlaneTwoEdgeFlags(int32_t c);

class CBCond {
public:
    virtual ~CBCond() = default;
    virtual int GetKind() const = 0;
    virtual bool HasTimeSeries() const { return false; }
    virtual void Prepare() {}
    virtual void BeforeStep() {}
    virtual void MidStep() {}
    virtual void CheckCells() {}
    virtual void UpdateTime(float t) { (void)t; }
    // End of a controller step: the plane has cleared the exchange inputs.
    virtual void FinishStep() {}

    CPlaneTwoSim *plane = nullptr;
    int32_t id = -1;
    int32_t i = 0, j = 0;
    CPlaneTwoSimUnit *unit = nullptr; // pinned by registration: never removed
    int32_t cell = -1;
    float dx = 0, dy = 0;
    bool enabled = true;
};

// Water moved between two cells through cellDischarge. The amount added is
// remembered until the plane clears the inputs, so that a retried or a
// further step within one advance replaces it instead of adding it again.
class CTwoCellExchange {
public:
    void Move(CPlaneTwoSimUnit &from, int32_t cf, CPlaneTwoSimUnit &to, int32_t ct, float q);
    void Forget() { moved = 0.0f, fromUnit = toUnit = nullptr; }

private:
    float moved = 0.0f;
    CPlaneTwoSimUnit *fromUnit = nullptr, *toUnit = nullptr;
    int32_t fromCell = 0, toCell = 0;
};

class CTunnel : public CBCond {
public:
    enum Mode : int32_t { kWeir = 1, kSluice = 2, kOrifice = 3, kCircularSiphon = 4, kBoxSiphon = 5 };
    int GetKind() const override { return kTunnel; }
    void Prepare() override;
    void BeforeStep() override;
    void CheckCells() override;
    void FinishStep() override { exchange.Forget(); }
    // Discharge from this end to the partner (m3/s) for the current state.
    float Discharge() const;

    CTunnel *partner = nullptr;
    float width = 0, height = 0;
    bool skip = false;
    float crest = 0;
    float siphonCoefficient = 0;
    int32_t cellCopy = -1;
    int32_t equationMode = kSluice;
    CTwoCellExchange exchange;
};

class CPump : public CBCond {
public:
    int GetKind() const override { return kPump; }
    bool HasTimeSeries() const override { return !series.points.empty(); }
    void Prepare() override;
    void BeforeStep() override;
    void CheckCells() override;
    void UpdateTime(float t) override { series.Update(t); }
    void FinishStep() override { exchange.Forget(); }

    CPump *partner = nullptr;
    bool isSource = true;
    float constantDischarge = 0;
    Flowcore::CTsRecord series;
    CTwoCellExchange exchange;
};

class CFixedWaterLevel : public CBCond {
public:
    struct Record {
        double t = 0;
        float level = 0, depth = 0, u = 0, v = 0;
    };
    int GetKind() const override { return kFixedWaterLevel; }
    void Prepare() override;
    void BeforeStep() override;
    void MidStep() override;
    void AddRecord(const Record &r);
    void Interpolate(double time);
    // After the step's last exchange pass.
    void ApplyToNewState();
    // What the imposed depths put into the plane (m3, negative when they
    // took water out): a try of a step counts apart until it is accepted.
    void BeginTry() { tryVolume = 0; }
    void AcceptTry() { volume += tryVolume, tryVolume = 0; }
    double Volume() const { return volume; }
    void SetDepth(float imposed);
    // Counts a discharge q imposed on the cell's face towards cell `other`.
    void CountFaceFromOutside(int32_t other, float q, double width, float gamma);

    uint8_t windowState = 0;
    Record older, newer;
    float level = 0, depth = 0, u = 0, v = 0;
    float restLevel = 0;
    bool diagonal = false;
    double tryVolume = 0, volume = 0;
    bool keepValues = false;
    uint8_t modeBits = 0;
    Reach reach = Reach::Own;
};

class CWall : public CBCond {
public:
    int GetKind() const override { return kWall; }
    void Prepare() override;
    void BeforeStep() override;
    void CheckCells() override;

    float crest = PlaneTwo::kFloatMax;
    float effectiveCrest = 0;
    bool isVertical = false;
    int32_t otherCell = -1;
    bool diagonal = false;
    Reach reach = Reach::Own;
};

class CAngledBorder : public CBCond {
public:
    int GetKind() const override { return kAngledBorder; }
    void Prepare() override;
    void BeforeStep() override;
    void MidStep() override;
    void FinishStep() override { qxBorder = uBorder = qyBorder = vBorder = 0.0f; }

    uint8_t faces = 0; // 2 the U face, 4 the V face
    float qxBorder = 0, uBorder = 0, qyBorder = 0, vBorder = 0;
    bool diagonal = false;
    Reach reachU = Reach::Own, reachV = Reach::Own;
};

// The creation functions behind the exported interface.
int32_t AddTunnel(CPlaneTwoSim &plane, double x0, double y0, double x1, double y1, float width, float height);
bool SetTunnelEquationMode(CPlaneTwoSim &plane, int32_t index, int32_t mode);
bool SetTunnelSiphon(CPlaneTwoSim &plane, int32_t index, float length, bool circular, float diameter,
                     float roughness, float loss);
int32_t AddPumpTs(CPlaneTwoSim &plane, double x0, double y0, double x1, double y1, const float *pairs,
                  int32_t count);
int32_t AddFixedWaterLevel(CPlaneTwoSim &plane, int32_t i, int32_t j, float restLevel, uint8_t modeBits,
                           uint8_t keepValues);
void UpdateFixedWaterLevel(CPlaneTwoSim &plane, int32_t index, double t, float level, float depth, float u,
                           float v);
// Points are {x, y, crest} triples.
int32_t AddWall(CPlaneTwoSim &plane, const double *points, int32_t count);

} // namespace PlaneTwoBCond
