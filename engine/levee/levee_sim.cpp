/*
 * Steps the breaches of one levee through time. Advance moves in steps of dt up to the target
 * time; in each step a breach that triggers for the first time claims its greatest extent through
 * Register, and Update then takes its shape from the series and its discharge from BreachWeir or a
 * discharge series. Levels and wet flags are read from the breach's own fields, so they must be
 * filled before Advance. AddBreach derives the confluence flag from zones already held by the sim,
 * which therefore have to be entered first.
 */
#include "levee/levee_sim.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "conn/pr_conn.h"
#include "river/river_sim.h"

namespace LeveeOne {

double BreachWeir(double crest, double riverLevel, bool riverWet, double planeLevel, bool planeWet)
{
    const bool riverHigher = riverLevel > planeLevel;
    const double hi = riverHigher ? riverLevel : planeLevel;
    const double lo = riverHigher ? planeLevel : riverLevel;
    const bool hiWet = riverHigher ? riverWet : planeWet;
    const bool loWet = riverHigher ? planeWet : riverWet;
    // No flow without a wet higher side above the crest. The negated comparison also sends a NaN
    // crest here.
    if (!(crest < hi) || !hiWet || hi == lo)
        return 0.0;
    const double h1 = hi - crest;
    const double h2 = loWet ? lo - crest : 0.0;
    double q;
    // The two laws nearly meet at the switch: h1 = 1 and h2 = 2/3 give 1.5511 submerged against
    // 1.55 free. A wet lower side below the crest has a negative h2 and so counts as free.
    if (1.5 * h2 >= h1)
        q = 4.03 * std::sqrt(h1 - h2) * h2;
    else
        q = 1.55 * std::sqrt(h1) * h1;
    return riverHigher ? q : -q;
}

bool CBreach::Triggers() const
{
    if (breachingOnewayRToP)
        return riverWet && riverWlev > breachingRiverWlev && riverWlev > planeGlev;
    return (riverWet && riverWlev > breachingRiverWlev) || (planeWet && planeWlev > breachingRiverWlev);
}

void CBreach::Update()
{
    // Once breached, neither enabled nor the trigger is looked at again, so falling water does not
    // close the breach.
    if (!breached) {
        if (!enabled || !Triggers()) {
            qPerMetre = 0;
            return;
        }
    }
    // Opening needs both shape series; a breach without them stays closed.
    if (!lengthSeries || !leveeGlevSeries) {
        qPerMetre = 0;
        return;
    }
    breached = 1;
    // The series are read before elapsed is advanced, so the opening step uses their values at
    // time 0.
    const float e = (float)elapsed;
    lengthSeries->Update(e);
    leveeGlevSeries->Update(e);
    const double len = lengthSeries->Value();
    from = distance - len / 2;
    currentLength = len;
    to = from + len;
    breachedLeveeGlev = leveeGlevSeries->Value();
    // A zero length would divide by zero; the factor 1 passes the series discharge on whole.
    const double inv = len > 0 ? 1.0 / len : 1.0;
    double q;
    if (qaSeries) {
        qaSeries->Update(e);
        q = std::min((double)riverQ, (double)qaSeries->Value()) * inv;
    } else {
        // One-way flow has no plane side: the plane ground does not raise the crest.
        const double glev = onewayRToP ? -DBL_MAX : (double)planeGlev;
        const double crest = std::max({(double)breachedLeveeGlev, (double)riverBed, glev});
        if (onewayRToP)
            // One way bars the return flow, not the head: plane water above
            // the crest drowns the overflow, and at the river's level or
            // higher (a dry plane's ground included) stops it.
            q = std::max(0.0, BreachWeir(crest, riverWlev, riverWet, planeWlev, planeWet));
        else
            q = BreachWeir(crest, riverWlev, riverWet, planeWlev, planeWet);
        q *= sideOverflowCoef;
    }
    qPerMetre = q;
    elapsed += timeStep;
    if (q != 0)
        flowingTime += timeStep;
}

CLeveeOneSim::CLeveeOneSim(Flowcore::CPRConn *conn, uint8_t right)
{
    // The binding must be set before River() is called, since River() reads it.
    binding.conn = conn;
    binding.right = right;
    const RiverOne::CRiverOneSim *river = River();
    if (river && !river->distances.empty()) {
        firstDistance = river->distances.front();
        lastDistance = river->distances.back();
    }
}

RiverOne::CRiverOneSim *CLeveeOneSim::River() const
{
    return binding.conn ? binding.conn->river : nullptr;
}

CBreach *CLeveeOneSim::AddBreach(double x)
{
    auto b = std::make_unique<CBreach>();
    b->timeStep = dt;
    b->distance = x;
    bool zone = false;
    // With a main span of 100 at 500, a tributary span of at least 30 puts 300 <= x < 700 in the
    // zone.
    for (const ConfluenceZone &z : confluenceZones)
        if (z.tributarySpan >= 0.3 * z.mainSpan && z.mainPosition - 2 * z.mainSpan <= x &&
            x < z.mainPosition + 2 * z.mainSpan)
            zone = true;
    const double s = ownConfluence.tributarySpan, q = ownConfluence.tributaryPosition;
    if (s > 0 && q - 2 * s <= x && x < q + 2 * s)
        zone = true;
    b->computedConfluenceZone = zone ? 1 : 0;

    RiverOne::CRiverOneSim *river = River();
    if (river && river->CellCount() > 0) {
        const int c = river->SToI(x);
        const RiverOne::CRiverTraverse *sec = river->Section(c);
        if (sec) {
            b->leveeSpan = sec->GetLeveeSpan();
            b->leveeHeight = IsRight() ? sec->GetLeveeHeight2() : sec->GetLeveeHeight1();
            b->riverBed = sec->GetBedElevation();
        }
        // The bed of the cell itself, where there is one, replaces the one from the section.
        const RiverOne::CellRef ref = river->Cell(c);
        if (ref.unit)
            b->riverBed = ref.unit->bed[ref.j];
    }
    breaches.push_back(std::move(b));
    return breaches.back().get();
}

void CLeveeOneSim::Configurate()
{
    for (auto &b : breaches) {
        b->riverWlev = b->riverBed;
        b->Update();
    }
}

// Claims the extent at maxLength, not the current length, so a later breach cannot open where this
// one will still widen. An overlap disables the newcomer, and rangeRegistered keeps Advance from
// asking again.
void CLeveeOneSim::Register(CBreach &b)
{
    const double lo = b.distance - b.maxLength / 2, hi = b.distance + b.maxLength / 2;
    for (const auto &r : openRanges) {
        // Strict comparisons: 450 to 750 does not overlap 150 to 450, and the merge below joins
        // them into 150 to 750.
        if (lo < r.second && hi > r.first) {
            b.enabled = 0;
            b.rangeRegistered = 1;
            b.breached = 0;
            b.currentLength = 0;
            b.qPerMetre = 0;
            return;
        }
    }
    // Insert in order, merging with any range it touches.
    double nlo = lo, nhi = hi;
    std::vector<std::pair<double, double>> out;
    bool placed = false;
    for (const auto &r : openRanges) {
        if (r.second < nlo) {
            out.push_back(r);
        } else if (r.first > nhi) {
            if (!placed) {
                out.emplace_back(nlo, nhi);
                placed = true;
            }
            out.push_back(r);
        } else {
            nlo = std::min(nlo, r.first);
            nhi = std::max(nhi, r.second);
        }
    }
    if (!placed)
        out.emplace_back(nlo, nhi);
    openRanges = std::move(out);
    b.enabled = 1;
    b.rangeRegistered = 1;
}

void CLeveeOneSim::Advance()
{
    if (!(targetTime > currentTime))
        return;
    // Steps are whole, so time may pass the target: from 0 to a target of 1.5 with dt 1 it ends at
    // 2.
    while (currentTime < targetTime) {
        for (auto &bp : breaches) {
            CBreach &b = *bp;
            // Registration comes before Update, so a swallowed breach never opens. Of two that
            // trigger in the same step, the one added first wins.
            if (b.enabled && !b.rangeRegistered && b.Triggers())
                Register(b);
            b.Update();
        }
        currentTime += dt;
    }
}

} // namespace LeveeOne
