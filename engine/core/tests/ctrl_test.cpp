// The controller driven through its exported functions with fake models and
// connections.

#include <cfloat>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "core/ctrl.h"
#include "core/kinds.h"

namespace ctrl_test {

namespace {

using Flowcore::CBaseConn;
using Flowcore::CBaseSim;
using Flowcore::CCtrl;

using Trace = std::vector<std::string>;

// Selects the call in which a fake throws an int. FakeSim reacts to Target, Advance and Finish,
// FakeConn to the two Conn values; a value set on the wrong kind of fake has no effect.
enum class Fail { None, Target, Advance, Finish, ConnAdvance, ConnApply };

// A model that records the calls it gets. A "plane" takes one step of its
// current dt per Advance; any other kind steps on its own grid until it is
// at or past the target, like the storage.
class FakeSim : public CBaseSim {
public:
    // The parameters hide the members of the same name, so stepDt starts from the stable argument.
    // The trace is borrowed, may be null, and must outlive the model because the destructor writes
    // to it.
    FakeSim(std::string name, uint8_t kind, double stable, Trace* trace)
        : name(std::move(name)), kind(kind), stable(stable), stepDt(stable), trace(trace)
    {
    }
    ~FakeSim() override { Note("~"); }
    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    void SetTargetTime(double t) override
    {
        Note("T");
        target = t;
        if (fail == Fail::Target)
            throw 1;
    }
    void Advance() override
    {
        Note("A");
        // Until SetDt is called the model uses its own stable step; afterwards it uses the last
        // step it was told. This has to be read before the counter below goes up, or the step
        // would come from the next entry of stableSequence.
        const double step = setDtArgs.empty() ? GetStableDt() : stepDt;
        // Counted before the throws and the stuck exit, so a failed or motionless call also uses
        // up an entry of stableSequence.
        ++advances;
        if (fail == Fail::Advance)
            throw 2;
        if (throwOther)
            throw std::runtime_error("allocation");
        if (stuck)
            return;
        if (kind == Flowcore::kKindPlaneSim) {
            now += step;
            return;
        }
        // Steps on the model's own grid and may overshoot: with a step of 0.75 and a target of 0.5
        // it ends at 0.75. A zero or negative step would loop here forever when the target is
        // ahead, so the test of unusable steps uses a plane.
        while (now < target)
            now += stable;
    }
    double GetCurrentTime() const override { return now; }
    double GetStableDt() const override
    {
        // Indexed by the number of Advance calls so far: {1.0, 1.0, -1.0} gives 1.0 for the first
        // two steps, then -1.0, and after that the stable field.
        if (!stableSequence.empty() && advances < static_cast<int>(stableSequence.size()))
            return stableSequence[static_cast<size_t>(advances)];
        return stable;
    }
    void FinishStep() override
    {
        Note("F");
        if (fail == Fail::Finish)
            throw 1;
    }
    uint8_t GetKind() const override { return kind; }
    void SetDt(float dt) override
    {
        // SetDt leaves no mark in the trace; tests look at this list to see whether the controller
        // set the step.
        setDtArgs.push_back(dt);
        stepDt = dt;
    }

    void Note(const char* what)
    {
        // Tests that build their own controllers pass a null trace, since they check times and not
        // the order of calls.
        if (trace)
            trace->push_back(what + name);
    }

    std::string name;
    uint8_t kind;
    double stable;
    double stepDt;
    Trace* trace;
    int id = -1;
    double target = 0.0;
    double now = 0.0;
    int advances = 0;
    bool stuck = false;
    bool throwOther = false;
    Fail fail = Fail::None;
    std::vector<double> stableSequence;  // stable dt per step, then `stable`
    std::vector<float> setDtArgs;
};

class FakeConn : public CBaseConn {
public:
    FakeConn(std::string name, Trace* trace) : name(std::move(name)), trace(trace) {}
    ~FakeConn() override { Note("~"); }
    void Apply() override
    {
        Note("P");
        if (fail == Fail::ConnApply)
            throw 1;
    }
    bool SetSims(CBaseSim*, CBaseSim*) override { return true; }
    void Configurate() override {}
    void AdvanceTo(double t) override
    {
        Note("V");
        // The time is stored before the throw, so a failing call is recorded too.
        advancedTo.push_back(t);
        if (fail == Fail::ConnAdvance)
            throw 1;
    }
    uint8_t GetKind() const override { return Flowcore::kKindBPConn; }
    void SetId(int v) override { id = v; }
    int GetId() const override { return id; }
    int GetSim0Id() const override { return 0; }
    int GetSim1Id() const override { return 1; }

    void Note(const char* what)
    {
        if (trace)
            trace->push_back(what + name);
    }

    std::string name;
    Trace* trace;
    int id = -1;
    Fail fail = Fail::None;
    std::vector<double> advancedTo;
};

struct CtrlFixture : ::testing::Test {
    // Runs before the fixture's members are destroyed. This matters because the fakes write to
    // trace from their destructors, so the controller has to go while trace still exists.
    void TearDown() override { FcCtrl_Destroy(ctrl); }

    FakeSim* AddSim(const char* name, uint8_t kind, double stable)
    {
        // The controller owns the model. The returned pointer is for setting up and inspecting it,
        // and is valid until the controller is destroyed.
        return ctrl->RegisterSim(std::make_unique<FakeSim>(name, kind, stable, &trace));
    }
    FakeConn* AddConn(const char* name)
    {
        return ctrl->RegisterConn(std::make_unique<FakeConn>(name, &trace));
    }

    CCtrl* ctrl = FcCtrl_Create();
    Trace trace;
};

constexpr uint8_t kPlane = Flowcore::kKindPlaneSim;
constexpr uint8_t kRiver = Flowcore::kKindRiverSim;

TEST_F(CtrlFixture, StepPassesRunInListOrderAndConnectionsSeeTheNewTime)
{
    FakeSim* a = AddSim("a", kPlane, 0.5);
    FakeSim* b = AddSim("b", kRiver, 0.75);
    FakeConn* c = AddConn("c");
    FakeConn* d = AddConn("d");
    // Models and connections are numbered separately, both from 0 in the order of registration.
    EXPECT_EQ(a->GetId(), 0);
    EXPECT_EQ(b->GetId(), 1);
    EXPECT_EQ(c->GetId(), 0);
    EXPECT_EQ(d->GetId(), 1);

    EXPECT_DOUBLE_EQ(FcCtrl_GetDt(ctrl), 0.5);
    EXPECT_EQ(FcCtrl_AdvanceTime(ctrl, 0.5), 0.5);
    // T, A and F are SetTargetTime, Advance and FinishStep of a model; V and P are AdvanceTo and
    // Apply of a connection. A pass goes through its whole list before the next one starts, so
    // both models have finished before a connection sees the new time.
    EXPECT_EQ(trace, (Trace{"Ta", "Tb", "Aa", "Ab", "Fa", "Fb", "Vc", "Vd", "Pc", "Pd"}));
    // b overshot to 0.75; the controller time is the slowest model's.
    EXPECT_EQ(c->advancedTo, std::vector<double>{0.5});
    EXPECT_EQ(FcCtrl_GetCurrentTime(ctrl), 0.5);
}

TEST_F(CtrlFixture, TargetAtOrBeforeCurrentTimeStepsNothing)
{
    FakeSim* a = AddSim("a", kRiver, 1.0);
    ASSERT_EQ(FcCtrl_AdvanceTime(ctrl, 2.0), 2.0);
    const int advances = a->advances;
    EXPECT_EQ(FcCtrl_AdvanceTime(ctrl, 2.0), 2.0);
    // An earlier target does not turn time back: the call returns the current 2.0, not the 1.0
    // asked for.
    EXPECT_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), 2.0);
    EXPECT_EQ(a->advances, advances);
}

TEST_F(CtrlFixture, LastStepIsNotShortenedToTheTarget)
{
    AddSim("a", kPlane, 0.7);
    // The first step ends at 0.7, still short of 1.0, so a second full step follows and the result
    // is 1.4. Callers must use the returned time, not their target.
    EXPECT_DOUBLE_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), 1.4);
    EXPECT_DOUBLE_EQ(FcCtrl_GetCurrentTime(ctrl), 1.4);
}

TEST_F(CtrlFixture, WithoutModelsOneStepOfTheLargestFloat)
{
    // With no model to lower it, the common step stays at FLT_MAX, and one such step passes any
    // ordinary target.
    EXPECT_EQ(FcCtrl_GetDt(ctrl), static_cast<double>(FLT_MAX));
    EXPECT_EQ(FcCtrl_AdvanceTime(ctrl, 10.0), static_cast<double>(FLT_MAX));
}

TEST_F(CtrlFixture, OnlyTheFirstPlaneIsToldTheCommonStep)
{
    FakeSim* river = AddSim("r", kRiver, 0.25);
    FakeSim* first = AddSim("p1", kPlane, 1.0);
    FakeSim* second = AddSim("p2", kPlane, 2.0);
    // The common step is the river's 0.25. The first plane, with its own step of 1.0, is told to
    // use 0.25, while the second keeps 2.0 and runs ahead.
    FcCtrl_AdvanceTime(ctrl, 0.25);
    EXPECT_EQ(first->setDtArgs, std::vector<float>{0.25f});
    EXPECT_TRUE(second->setDtArgs.empty());
    EXPECT_TRUE(river->setDtArgs.empty());
}

TEST_F(CtrlFixture, PlaneWhoseStepIsTheCommonStepIsNotTold)
{
    FakeSim* plane = AddSim("p", kPlane, 0.5);
    AddSim("r", kRiver, 0.5);
    // Both models have a step of 0.5, so the plane's own step already equals the common one in
    // both steps to 1.0.
    FcCtrl_AdvanceTime(ctrl, 1.0);
    EXPECT_TRUE(plane->setDtArgs.empty());
}

TEST_F(CtrlFixture, NaNStableStepIsLeftOutOfGetDt)
{
    // The NaN comes first in the list, so the minimum has to survive a NaN met before any usable
    // value.
    AddSim("a", kRiver, std::nan(""));
    AddSim("b", kRiver, 3.0);
    EXPECT_EQ(FcCtrl_GetDt(ctrl), 3.0);
}

// Where an int is thrown decides whether the controller time has moved.
TEST_F(CtrlFixture, IntErrorsFailTheCallAtTheirPlaceInTheStep)
{
    struct Case {
        Fail fail;
        double timeAfter;  // controller time after the failed call
    } cases[] = {
        {Fail::Target, 0.0},       // before the models moved
        {Fail::Advance, 0.0},      // the new time is not stored yet
        {Fail::Finish, 1.0},       // after the new time was stored
        {Fail::ConnAdvance, 1.0},
        {Fail::ConnApply, 1.0},    // last pass: time already moved
    };
    for (const Case& c : cases) {
        // The controller keeps its time between calls, so each case needs a new one that starts at
        // 0.
        CCtrl* ctl = FcCtrl_Create();
        auto* sim = ctl->RegisterSim(std::make_unique<FakeSim>("a", kRiver, 1.0, nullptr));
        auto* conn = ctl->RegisterConn(std::make_unique<FakeConn>("c", nullptr));
        if (c.fail == Fail::ConnAdvance || c.fail == Fail::ConnApply)
            conn->fail = c.fail;
        else
            sim->fail = c.fail;
        // The step is 1.0 and the target 5.0, so all cases fail in the first step. The time is
        // then either still 0.0 or already 1.0, depending on which side of storing it the throw
        // lies.
        EXPECT_EQ(FcCtrl_AdvanceTime(ctl, 5.0), -1.0) << static_cast<int>(c.fail);
        EXPECT_EQ(FcCtrl_GetCurrentTime(ctl), c.timeAfter) << static_cast<int>(c.fail);
        FcCtrl_Destroy(ctl);
    }
}

TEST_F(CtrlFixture, FailureOnTheStepThatReachesTheTargetStillFails)
{
    AddSim("a", kRiver, 1.0);
    FakeConn* c = AddConn("c");
    c->fail = Fail::ConnApply;
    // Reaching the target does not hide the error: the call returns -1 although the stored time is
    // the requested 1.0.
    EXPECT_EQ(FcCtrl_AdvanceTime(ctrl, 1.0), -1.0);
    EXPECT_EQ(FcCtrl_GetCurrentTime(ctrl), 1.0);
}

TEST_F(CtrlFixture, OtherExceptionsReachTheCaller)
{
    FakeSim* a = AddSim("a", kRiver, 1.0);
    // A thrown int becomes a return value of -1, but this exception is of another type and must
    // pass through the exported function.
    a->throwOther = true;
    EXPECT_THROW(FcCtrl_AdvanceTime(ctrl, 1.0), std::runtime_error);
}

// A model that gives no usable step, or a step that does not move the time,
// ends the call with -1 and the time reached so far instead of looping.
TEST_F(CtrlFixture, UnusableStepEndsTheCallInsteadOfLooping)
{
    struct Case {
        const char* what;
        std::vector<double> stables;  // stable dt before each step
        bool stuck;
        double timeAfter;
    } cases[] = {
        {"zero step at once", {0.0}, false, 0.0},
        {"negative step after two steps", {1.0, 1.0, -1.0}, false, 2.0},
        {"NaN step after one step", {1.0, std::nan("")}, false, 1.0},
        {"step too small to move the time", {1.0, 1e-30}, false, 1.0},
        {"model that never moves", {1.0}, true, 0.0},
    };
    for (const Case& c : cases) {
        CCtrl* ctl = FcCtrl_Create();
        auto* sim = ctl->RegisterSim(std::make_unique<FakeSim>("a", kPlane, 1.0, nullptr));
        sim->stableSequence = c.stables;
        // Once the sequence is used up the model falls back to stable, so the last entry is
        // repeated there and an unusable step stays unusable. In the 1e-30 case the first step
        // reaches 1.0, and 1.0 + 1e-30 is again exactly 1.0 in a double.
        if (c.stables.size() > 1)
            sim->stable = c.stables.back();
        sim->stuck = c.stuck;
        EXPECT_EQ(FcCtrl_AdvanceTime(ctl, 100.0), -1.0) << c.what;
        EXPECT_EQ(FcCtrl_GetCurrentTime(ctl), c.timeAfter) << c.what;
        FcCtrl_Destroy(ctl);
    }
}

TEST_F(CtrlFixture, DestroyDeletesModelsThenConnections)
{
    AddSim("a", kRiver, 1.0);
    AddSim("b", kRiver, 1.0);
    AddConn("c");
    FcCtrl_Destroy(ctrl);
    ctrl = nullptr;  // FcCtrl_Destroy(nullptr) in TearDown does nothing
    // The entries come from the destructors: models in the order they were registered, then the
    // connection.
    EXPECT_EQ(trace, (Trace{"~a", "~b", "~c"}));
}

// ---- assimilation controller

class FakeAssim : public Flowcore::CBaseAssim {
public:
    FakeAssim(bool fails, std::vector<int>* seen) : fails(fails), seen(seen) {}
    void Update(double) override
    {
        // The id is noted before the throw, so the failing object appears in the list as well.
        seen->push_back(id);
        if (fails)
            throw 2;
    }
    uint8_t GetKind() const override { return Flowcore::kKindRiverAssim; }
    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    bool fails;
    std::vector<int>* seen;
    int id = -1;
};

TEST_F(CtrlFixture, AssimilationUpdateStopsAtTheFirstFailure)
{
    std::vector<int> seen;
    Flowcore::CAssimCtrl* assim = FcAssimCtrl_Create(ctrl);
    assim->Register(std::make_unique<FakeAssim>(false, &seen));
    assim->Register(std::make_unique<FakeAssim>(true, &seen));
    assim->Register(std::make_unique<FakeAssim>(false, &seen));
    // The second object throws, which turns into -1, and the third is not reached; hence the ids 0
    // and 1 below.
    EXPECT_EQ(FcAssimCtrl_Update(assim, 0.0), -1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));

    // Creating a second assimilation controller on the same ctrl makes it the current one. Its
    // update also writes an id to seen, which is why the list is cleared before the old controller
    // is checked.
    Flowcore::CAssimCtrl* fresh = FcAssimCtrl_Create(ctrl);
    fresh->Register(std::make_unique<FakeAssim>(false, &seen));
    EXPECT_EQ(FcAssimCtrl_Update(fresh, 0.0), 0);
    // The replaced controller and its objects stay valid for handles the
    // caller still holds.
    seen.clear();
    EXPECT_EQ(FcAssimCtrl_Update(assim, 0.0), -1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
    EXPECT_EQ(ctrl->assim.get(), fresh);
}

}  // namespace

}  // namespace ctrl_test
