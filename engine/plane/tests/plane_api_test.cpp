// The FcPlane_ family through the library, driven by the controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "Flowcore.h"

namespace plane_api_test {

namespace {

// Passed to the plane as callback user data. FlatGround reads only glev, while dx is the cell size
// ApiPlane sets on both axes.
struct Ground {
    double dx;
    float glev;
};

// Fills record[0] with one level for all 1024 entries of a 32 x 32 unit. The origin is ignored, so
// every unit gets the same flat ground. The cast is unchecked: user must point to a Ground.
void FlatGround(void *user, double x0, double y0, void **record)
{
    auto *g = static_cast<Ground *>(user);
    (void)x0;
    (void)y0;
    for (int c = 0; c < 1024; ++c)
        static_cast<float *>(record[0])[c] = g->glev;
}

// Member order matters: ctrl has to be initialised before plane, which is created from it. The
// plane keeps the address of ground, so the fixture must stay in place while the plane can still
// ask for ground data. The destructor destroys only the controller.
struct ApiPlane {
    Flowcore::CCtrl *ctrl = FcCtrl_Create();
    FcPlaneHandle *plane = FcPlane_Create(ctrl);
    Ground ground{5.0, 0.0f};

    explicit ApiPlane(int32_t mode = 2, float dtMax = 0.5f)
    {
        FcPlane_SetDxy(plane, ground.dx, ground.dx);
        FcPlane_SetDtRange(plane, dtMax, 0.001f);
        FcPlane_SetDepthValidMin(plane, 0.001f, 1);
        FcPlane_Configurate(plane);
        EXPECT_TRUE(FcPlane_SetCallbackUserData(plane, &ground));
        EXPECT_TRUE(FcPlane_SetCallbackGetGroundData(plane, &FlatGround));
        FcPlane_SetEquationMode(plane, mode);
    }
    ~ApiPlane() { FcCtrl_Destroy(ctrl); }
};

TEST(PlaneApi, UnitOutputCursor)
{
    ApiPlane p;
    EXPECT_EQ(FcPlane_GetUnitNum(p.plane), 0);
    EXPECT_FALSE(FcPlane_SetFirstUnit(p.plane));
    EXPECT_FALSE(FcPlane_SetNextUnit(p.plane));

    FcPlane_SetGroundLevel(p.plane, -5, 65, 0.0f); // unit (-1, 2)
    ASSERT_TRUE(FcPlane_SetFirstUnit(p.plane));
    int32_t i0 = 0, j0 = 0;
    FcPlane_GetIj0(p.plane, &i0, &j0);
    // A unit owns 30 x 30 cells inside a one-cell halo, and the origin reported is that of the
    // halo corner. Cell -5 falls in unit -1, giving -1 * 30 - 1 = -31; cell 65 falls in unit 2,
    // giving 2 * 30 - 1 = 59.
    EXPECT_EQ(i0, -31);
    EXPECT_EQ(j0, 59);
    EXPECT_EQ(FcPlane_GetIm(p.plane), 32);
    EXPECT_EQ(FcPlane_GetJm(p.plane), 32);
    EXPECT_TRUE(FcPlane_IsActive(p.plane));
    EXPECT_FALSE(FcPlane_SetNextUnit(p.plane));
    EXPECT_FALSE(FcPlane_SetNextUnit(p.plane)) << "past the last unit it stays false";

    // A unit created after the cursor was set ends the walk instead of
    // leaving the cursor on a moved entry.
    ASSERT_TRUE(FcPlane_SetFirstUnit(p.plane));
    FcPlane_SetGroundLevel(p.plane, 100, 100, 0.0f);
    EXPECT_FALSE(FcPlane_SetNextUnit(p.plane));
    EXPECT_EQ(FcPlane_GetDep(p.plane), nullptr);

    // Started again, the cursor visits each unit once.
    FcPlane_SetGroundLevel(p.plane, 200, 100, 0.0f);
    std::set<std::pair<int32_t, int32_t>> seen;
    for (bool more = FcPlane_SetFirstUnit(p.plane); more; more = FcPlane_SetNextUnit(p.plane)) {
        FcPlane_GetIj0(p.plane, &i0, &j0);
        seen.insert({i0, j0});
        // Entry 33 is row 1, column 1, the first cell past the halo.
        EXPECT_EQ(FcPlane_GetValidS(p.plane)[33], 1);
    }
    // Cells (-5, 65), (100, 100) and (200, 100) lie in units (-1, 2), (3, 3) and (6, 3).
    EXPECT_EQ(seen.size(), 3u);
}

TEST(PlaneApi, DepthOutputIsClippedAtTheWetThreshold)
{
    struct Case {
        uint8_t clip;
        float depth;
        float expectDep;
    } cases[] = {
        {1, 0.0005f, 0.0f},    // below the threshold: reads as dry
        {1, 0.001f, 0.001f},   // at the threshold: kept
        {0, 0.0005f, 0.0005f}, // no clipping
    };
    for (const Case &k : cases) {
        ApiPlane p;
        FcPlane_SetDepthValidMin(p.plane, 0.001f, k.clip);
        FcPlane_SetDepth(p.plane, 3, 4, k.depth);
        ASSERT_TRUE(FcPlane_SetFirstUnit(p.plane));
        // The 33 skips one halo row and one halo column, so cell (3, 4) is entry 164, which is row
        // 5, column 4.
        const int c = 3 + 33 + 32 * 4;
        EXPECT_EQ(FcPlane_GetDep(p.plane)[c], k.expectDep);
        EXPECT_EQ(FcPlane_GetDepUnclipped(p.plane)[c], k.depth) << "the plane holds the film either way";
        EXPECT_EQ(FcPlane_GetU(p.plane)[c], 0.0f);
        EXPECT_EQ(FcPlane_GetGlev(p.plane)[c], 0.0f);
    }
}

// Held at namespace scope because the log callback receives no user pointer. A test that uses it
// has to clear it first.
std::vector<std::string> g_messages;

void CaptureLog(unsigned int priority, const char *format, ...)
{
    EXPECT_EQ(priority, 5u);
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_messages.push_back(text);
}

TEST(PlaneApi, DamBreakThroughTheController)
{
    g_messages.clear();
    FcCtrl_SetPrintLogCallback(&CaptureLog);
    ApiPlane p(66);
    FcPlane_SetEnableBuildingSweptAwayIndex(p.plane, 1);
    FcPlane_SetLogBuildingSweptAwayIndex(p.plane, 1);
    for (int32_t j = 0; j < 30; ++j)
        for (int32_t i = 0; i < 10; ++i)
            FcPlane_SetDepth(p.plane, i, j, 4.0f);
    for (int32_t j = 0; j < 30; ++j)
        for (int32_t i = 10; i < 60; ++i)
            FcPlane_SetGroundLevel(p.plane, i, j, 0.0f);
    // The last step may run past the target. With steps limited to 0.5, the bound of 21 leaves
    // room for that.
    double reached = FcCtrl_AdvanceTime(p.ctrl, 20.0);
    EXPECT_GE(reached, 20.0);
    EXPECT_LT(reached, 21.0);

    // The water spread and some cells were marked.
    int marked = 0;
    double far = 0;
    for (bool more = FcPlane_SetFirstUnit(p.plane); more; more = FcPlane_SetNextUnit(p.plane)) {
        int32_t i0, j0;
        FcPlane_GetIj0(p.plane, &i0, &j0);
        const float *dep = FcPlane_GetDep(p.plane);
        const uint8_t *flags = FcPlane_GetIsSlopeUV(p.plane);
        for (int c = 0; c < 1024; ++c) {
            // Halo entries are counted too, so a mark copied into a halo would break the equality
            // with the message count below.
            marked += (flags[c] & 4) ? 1 : 0;
            // Columns 0 and 31 are halo copies of neighbouring cells and are skipped. In unit (1,
            // 0), i0 is 29, so column 1 is global column 30.
            if (dep[c] > 0.01f && c % 32 >= 1 && c % 32 <= 30)
                far = std::max(far, (double)(i0 + c % 32));
        }
    }
    // The reservoir ends at column 9, so the water must have reached at least column 21.
    EXPECT_GT(far, 20) << "the water left the reservoir";
    EXPECT_GT(marked, 0);
    EXPECT_EQ((int)g_messages.size(), marked) << "each marked cell is logged once";
    ASSERT_FALSE(g_messages.empty());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(g_messages[0].rfind("Set dzoneFlag, t=", 0), 0u) << g_messages[0];
    FcCtrl_SetPrintLogCallback(nullptr);
}

TEST(PlaneApi, StepWithValueThatIsNoNumberFails)
{
    ApiPlane p;
    FcPlane_SetDepth(p.plane, 3, 3, std::numeric_limits<float>::quiet_NaN());
    // A failed step returns -1 instead of the time reached, and the clock stays at 0.
    EXPECT_EQ(FcCtrl_AdvanceTime(p.ctrl, 1.0), -1.0);
    EXPECT_EQ(FcCtrl_GetCurrentTime(p.ctrl), 0.0);
}

} // namespace

}  // namespace plane_api_test
