// The engine-wide drawing handlers and log function.

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Flowcore.h"
#include "core/callbacks.h"

namespace callbacks_test {

namespace {

// One recorded line-handler call. Equality is exact on purpose: the coordinates used here are
// small values that a double holds exactly, and they should arrive unchanged.
struct Line {
    double x0, y0, x1, y1;
    int32_t colour;
    bool operator==(const Line& o) const
    {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && colour == o.colour;
    }
};

struct Recorder {
    std::vector<Line> lines;
    std::vector<std::string> events;
};

// Each handler casts its first argument back to the Recorder that SetUp stored in userData, so any
// other pointer there would be undefined behaviour.
void OnLine(void* u, double x0, double y0, double x1, double y1, int32_t c)
{
    static_cast<Recorder*>(u)->lines.push_back({x0, y0, x1, y1, c});
}

void OnPoint(void* u, double x, double y, int32_t c)
{
    static_cast<Recorder*>(u)->events.push_back("point " + std::to_string(x) + " " + std::to_string(y) + " " +
                                                std::to_string(c));
}

void OnFlush(void* u, int force)
{
    static_cast<Recorder*>(u)->events.push_back("flush " + std::to_string(force));
}

// The log function gets no user pointer, so its output has to go to a global, which TearDown
// empties between tests.
std::vector<std::string> g_logged;

// Writes the priority, a colon and the formatted text, so priority 5 with "n=%d" and 7 is stored
// as "5:n=7". vsnprintf cuts the text at 255 characters plus the terminator.
void OnLog(unsigned int priority, const char* format, ...)
{
    char buf[256];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    g_logged.push_back(std::to_string(priority) + ":" + buf);
}

struct Callbacks : ::testing::Test {
    void SetUp() override
    {
        DrawHandlers h{};  // the caller's record goes away after the call
        h.userData = &rec;
        h.drawPoint = OnPoint;
        h.drawLine = OnLine;
        h.flushBlock = OnFlush;
        FcCtrl_SetDrawHandlers(&h);
    }
    void TearDown() override
    {
        // The installed handlers point at rec, which dies with the fixture, so empty handlers must
        // replace them first.
        DrawHandlers none{};
        FcCtrl_SetDrawHandlers(&none);
        // The log test relies on starting without a log function, because it expects its first
        // message to be dropped.
        FcCtrl_SetPrintLogCallback(nullptr);
        g_logged.clear();
    }
    Recorder rec;
};

TEST_F(Callbacks, RectangleEdgesInFixedOrderEvenWhenReversed)
{
    // The first corner lies right of the second. The edges still start at (4, 1) and go by way of
    // (2, 1), (2, 3) and (4, 3) back to the start, without sorting the corners.
    Flowcore::DrawRect(4.0, 1.0, 2.0, 3.0, 0x806080);
    const std::vector<Line> expected = {
        {4, 1, 2, 1, 0x806080},
        {2, 1, 2, 3, 0x806080},
        {2, 3, 4, 3, 0x806080},
        {4, 3, 4, 1, 0x806080},
    };
    EXPECT_EQ(rec.lines, expected);
}

TEST_F(Callbacks, CrossIsAlwaysBlack)
{
    Flowcore::DrawCross(0.0, 0.0, 2.0, 1.0);
    const std::vector<Line> expected = {{0, 0, 2, 1, 0}, {2, 0, 0, 1, 0}};
    EXPECT_EQ(rec.lines, expected);
}

TEST_F(Callbacks, PointAndFlushReachTheirSlotsWithTheUserData)
{
    Flowcore::DrawPoint(1.5, 2.5, 255);
    Flowcore::DrawFlush(1);
    // std::to_string prints a double with six decimals, hence 1.500000 for 1.5.
    EXPECT_EQ(rec.events, (std::vector<std::string>{"point 1.500000 2.500000 255", "flush 1"}));
}

TEST_F(Callbacks, LogPassesFormatAndArgumentsWithPriorityFive)
{
    Flowcore::Log("t=%lf, depth=%f, n=%d\n", 1.5, 0.25, 7);  // no log function: dropped
    EXPECT_TRUE(g_logged.empty());
    FcCtrl_SetPrintLogCallback(OnLog);
    Flowcore::Log("t=%lf, depth=%f, n=%d\n", 1.5, 0.25, 7);
    EXPECT_EQ(g_logged, std::vector<std::string>{"5:t=1.500000, depth=0.250000, n=7\n"});
}

TEST_F(Callbacks, UnsetHandlersAreSkipped)
{
    // Null takes out the handlers that SetUp installed, so an empty rec shows that the draw calls
    // went nowhere.
    FcCtrl_SetDrawHandlers(nullptr);
    Flowcore::DrawRect(0.0, 0.0, 1.0, 1.0, 1);
    Flowcore::DrawPoint(0.0, 0.0, 1);
    Flowcore::DrawFlush(0);
    EXPECT_TRUE(rec.lines.empty());
    EXPECT_TRUE(rec.events.empty());
}

}  // namespace

}  // namespace callbacks_test
