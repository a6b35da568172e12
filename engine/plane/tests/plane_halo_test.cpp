// The one-pass halo exchange against the three phases run in order, on a
// patchy plane: missing units, resting units on both sides of an edge, with
// and without diagonal neighbours.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "plane/tests/plane_test_support.h"

namespace PlaneTwo {

namespace plane_halo_test {
namespace {

using test::TestPlane;

TEST(PlaneHalo, OnePassMatchesThePhasesInOrder)
{
    // 5 x 4 units with holes; rest[] marks units that neither compute nor
    // count as active, so edges between two of them do not take part.
    const char *layout[] = {
        "XXRXX", // ju = 0
        "XR.RX", // ju = 1: a hole between two resting units
        "RRXX.", // ju = 2
        "X.RXR", // ju = 3
    };
    for (int32_t mode : {2, 6}) {
        TestPlane p(1.0, 1.0, 1.0f, 0.125f, mode);
        const UnitExchange flux = mode == 6 ? &ExchangeFluxWithCorners : &ExchangeFlux;
        const UnitExchange state = mode == 6 ? &ExchangeStateWithCorners : &ExchangeState;
        std::vector<CPlaneTwoSimUnit *> list;
        for (int ju = 0; ju < 4; ++ju)
            for (int iu = 0; iu < 5; ++iu) {
                const char k = layout[ju][iu];
                if (k == '.')
                    continue;
                CPlaneTwoSimUnit *u = p->GetOrCreateUnit(MakeUnitUid(iu, ju));
                if (k == 'R') {
                    u->countdown = 2;
                    u->activity = kActivityIdle;
                }
                list.push_back(u);
            }
        ASSERT_EQ(list.size(), p->units.size());
        // Distinct values everywhere, halo cells included, so a stale cell
        // and a refreshed one differ.
        auto fill = [&] {
            for (size_t n = 0; n < list.size(); ++n)
                for (int c = 0; c < kUnitSize; ++c) {
                    list[n]->nextQx[c] = (float)(n * kUnitSize + c);
                    list[n]->wetFlag[c] = (uint8_t)((n * 7 + c) % 251);
                }
        };
        auto take = [&] {
            std::vector<float> all;
            for (CPlaneTwoSimUnit *u : list) {
                all.insert(all.end(), u->nextQx, u->nextQx + kUnitSize);
                all.insert(all.end(), u->wetFlag, u->wetFlag + kUnitSize);
            }
            return all;
        };
        fill();
        for (int phase = 0; phase < kHaloPhases; ++phase)
            for (CPlaneTwoSimUnit *u : list) {
                flux(*u, phase);
                state(*u, phase);
            }
        const std::vector<float> phased = take();
        fill();
        // Backwards, so no unit sees a neighbour's halo already refreshed.
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            flux(**it, kHaloOnePass);
            state(**it, kHaloOnePass);
        }
        const std::vector<float> onePass = take();
        ASSERT_EQ(phased.size(), onePass.size());
        for (size_t k = 0; k < phased.size(); ++k)
            ASSERT_EQ(phased[k], onePass[k]) << "mode " << mode << ", unit " << k / (2 * kUnitSize) << ", cell "
                                             << k % kUnitSize;
    }
}

} // namespace
}  // namespace plane_halo_test

} // namespace PlaneTwo
