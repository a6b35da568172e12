// Stage-discharge relations of the runoff model against hand-worked values
// inside each layer (the breakpoints are checked with the model tests).
#include <gtest/gtest.h>

#include <cmath>

#include "channel/channel_sim.h"

namespace channel_conformance2_test {

using namespace ChannelNet;

namespace {

TEST(RunoffRelationsConformance, WorkedValuesInEveryLayer)
{
    // Round numbers: dm 0.04, da 0.1, beta 4, vm 0.5 (vm dm 0.02), va 0.3,
    // alpha 2, Manning surface coefficient 2.
    CChannel ch(0, 1);
    ch.dm = 0.04f;
    ch.da = 0.1f;
    ch.beta = 4.0f;
    ch.invDm = 25.0f;
    ch.vm = {0.5f};
    ch.vmDm = {0.02f};
    ch.va = {0.3f};
    ch.alpha = {2.0f};
    ch.surfaceCoef = {2.0f};
    struct Case {
        const char *edge;
        bool soil;
        float h, q, c;
    };
    const Case cases[] = {
        // r = 0.5: q = vmDm r^4, c = beta vm r^3.
        {"capillary layer", true, 0.02f, 0.00125f, 0.25f},
        {"non-capillary layer", true, 0.07f, 0.03f * 0.3f + 0.02f, 0.3f},
        // (h - da)^(2/3) = 0.04, s = 0.08.
        {"surface flow on top", true, 0.108f, 0.068f * 0.3f + 0.08f * 0.008f + 0.02f, 0.08f * 5.0f / 3.0f + 0.3f},
        // h^(2/3) = 0.25, s = 0.5.
        {"Manning", false, 0.125f, 0.0625f, 0.5f * 5.0f / 3.0f},
        {"Manning at the dry limit gives nothing", false, 9.9999997e-06f, 0.0f, 0.0f},
        {"Manning, negative depth", false, -0.1f, 0.0f, 0.0f},
    };
    for (const Case &k : cases) {
        float q = -1, c = -1;
        if (k.soil)
            Tachikawa2004Q(ch, 0, k.h, q, c);
        else
            ManningQ(k.h, ch.surfaceCoef[0], q, c);
        EXPECT_NEAR(q, k.q, 1e-6f + 1e-5f * k.q) << k.edge;
        EXPECT_NEAR(c, k.c, 1e-5f + 1e-5f * k.c) << k.edge;
    }
}

} // namespace

}  // namespace channel_conformance2_test
