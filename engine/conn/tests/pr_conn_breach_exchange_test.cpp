// The breach exchange in both directions: what the plane cell gives the
// river reaches it, and a cell never gives more than it holds for the step.
#include <gtest/gtest.h>

#include "conn/tests/pr_conn_unit_fixture.h"

namespace Flowcore {

namespace pr_conn_breach_exchange_test {
namespace {

// Plane cells of 10 m x 10 m, a plane step of 2 s: a cell holding depth d
// can give 50 d m3/s over the step.
struct Breach : test::RiverPlanePair {
    CPRConnUnit units[2];

    Breach() : RiverPlanePair(2.0f)
    {
        for (CPRConnUnit &u : units) {
            Join(u);
            u.breachForced = 1;
        }
    }
};

TEST(PRConnBreachExchange, EachSideGetsWhatTheOtherGives)
{
    struct Case {
        const char *edge;
        float rate;  // breach discharge per metre, positive river to plane
        float depth; // of the plane cell
        uint8_t valid;
        int sharing; // breach units on the cell
        float q;     // expected into the plane, all units together (m3/s)
    };
    // Open length 4: a rate of 0.3 m2/s is 1.2 m3/s per unit.
    const Case cases[] = {
        {"river to a dry plane cell", 0.3f, 0.0f, 1, 1, 1.2f},
        {"river to a wet plane cell", 0.3f, 0.5f, 1, 1, 1.2f},
        {"plane cell with water to spare", -0.3f, 0.5f, 1, 1, -1.2f},
        {"plane cell holding exactly the step's flow", -0.3f, 0.024f, 1, 1, -1.2f},
        {"plane cell running dry gives what it holds", -0.3f, 0.01f, 1, 1, -0.5f},
        {"dry plane cell gives nothing", -0.3f, 0.0f, 1, 1, 0.0f},
        {"overdrawn plane cell gives nothing", -0.3f, -0.02f, 1, 1, 0.0f},
        {"plane cell outside the plane gives nothing", -0.3f, 0.5f, 0, 1, 0.0f},
        {"two units share what the cell holds", -0.3f, 0.01f, 1, 2, -0.5f},
        {"two units, enough for both", -0.3f, 0.5f, 1, 2, -2.4f},
        {"two units from the river", 0.3f, 0.0f, 1, 2, 2.4f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.edge);
        Breach b;
        b.PlaneCell().curDep[b.units[0].planeCell] = c.depth;
        b.PlaneCell().validS[b.units[0].planeCell] = c.valid;
        PRPlaneDraws draws;
        float sum = 0;
        for (int k = 0; k < c.sharing; ++k) {
            b.units[k].breachRate = c.rate;
            b.units[k].ExchangeBreach(draws);
            sum += b.units[k].discharge;
        }
        EXPECT_NEAR(sum, c.q, 1e-5f);
        EXPECT_NEAR(b.IntoPlane(), c.q, 1e-5f);
        // Whatever the plane gives or takes, the river takes or gives.
        EXPECT_EQ(b.IntoRiver(), -b.IntoPlane());
    }
}

TEST(PRConnBreachExchange, AUnitOnItsOwnIsLimitedToItsCell)
{
    // The exchange of a single unit (outside a connection's Apply) keeps the
    // same limit.
    Breach b;
    b.PlaneCell().curDep[b.units[0].planeCell] = 0.01f;
    b.units[0].breachRate = -0.3f;
    b.units[0].Exchange();
    EXPECT_NEAR(b.units[0].discharge, -0.5f, 1e-6f);
    EXPECT_EQ(b.IntoRiver(), 0.5f);
}

} // namespace
} // namespace pr_conn_breach_exchange_test

} // namespace Flowcore
