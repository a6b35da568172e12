// Time series with a moving cursor, and the three-column lookup table.

#include "core/tsrecord.h"

#include <algorithm>
#include <cmath>

namespace Flowcore {

// The last value is kept; only the points and the cursor are reset.
void CTsRecord::Clear()
{
    points.clear();
    cursor = 0;
}

// Equal times keep their order of arrival. Seek steps past all of them, so the last one added
// starts the next segment.
void CTsRecord::Sort()
{
    std::stable_sort(points.begin(), points.end(),
                     [](const TsPoint& l, const TsPoint& r) { return l.t < r.t; });
}

// Asking for the first time brings both cursor and value to the start. An empty series keeps its
// old value.
void CTsRecord::Rewind()
{
    cursor = 0;
    if (!points.empty())
        Update(points.front().t);
}

void CTsRecord::Load(const float* times, const float* values, size_t n)
{
    Clear();
    points.reserve(n);
    for (size_t i = 0; i < n; ++i)
        Append(times[i], values[i]);
    // Sorting has to come before Rewind, because Seek relies on ascending times.
    Sort();
    Rewind();
}

void CTsRecord::Load(const TsPoint* pairs, size_t n)
{
    Clear();
    points.assign(pairs, pairs + n);
    Sort();
    Rewind();
}

// Leaves the cursor at the number of points whose time is not after t, from 0 to n. For times 0,
// 10, 20 and t = 15 that is 2, so the segment runs from point 1 to point 2. Rising times walk on
// from the last place.
bool CTsRecord::Seek(float t)
{
    const size_t n = points.size();
    if (n == 0)
        return false;
    size_t pos = cursor;
    // A time that goes back restarts the search at the first point.
    if (pos == 0 || pos > n || t < points[pos - 1].t)
        pos = 0;
    while (pos < n && t >= points[pos].t)
        ++pos;
    cursor = pos;
    return true;
}

bool CTsRecord::Update(float t)
{
    if (!Seek(t))
        return false;
    const size_t n = points.size();
    if (cursor == 0) {
        value = points.front().v;
        return false;
    }
    if (cursor >= n) {
        // Pulled back onto the last point, so a later time within the last segment can go on from
        // here without a restart.
        cursor = n - 1;
        value = points.back().v;
        return false;
    }
    const TsPoint& p = points[cursor - 1];
    const TsPoint& q = points[cursor];
    // Seek stopped with p.t <= t < q.t, so the divisor is above zero even if the series holds
    // equal times.
    value = p.v + (q.v - p.v) / (q.t - p.t) * (t - p.t);
    return true;
}

namespace {

// The straight line through p and q at t; p's value when the two times are
// equal (the slope would be undefined).
float Line(const TsPoint& p, const TsPoint& q, float t)
{
    if (q.t == p.t)
        return p.v;
    return p.v + (q.v - p.v) / (q.t - p.t) * (t - p.t);
}

}  // namespace

// Works on the same cursor, but draws the end segments on instead of holding the end values. An
// empty series returns before the limits apply.
bool CTsRecordExtrap::Update(float t)
{
    if (!Seek(t))
        return false;
    const size_t n = points.size();
    bool inside = false;
    if (n == 1) {
        value = points.front().v;
    } else if (cursor == 0) {
        value = Line(points[0], points[1], t);
    } else if (cursor >= n) {
        // The last point goes first because Line falls back to its first argument when the times
        // are equal.
        value = Line(points[n - 1], points[n - 2], t);
    } else {
        const TsPoint& p = points[cursor - 1];
        const TsPoint& q = points[cursor];
        value = p.v + (q.v - p.v) / (q.t - p.t) * (t - p.t);
        inside = true;
    }
    // The limits also bind values inside the series and do not change the result flag. The upper
    // one comes last and wins if the two cross.
    if (hasLowerLimit && lowerLimit > value)
        value = lowerLimit;
    if (hasUpperLimit && upperLimit < value)
        value = upperLimit;
    return inside;
}

// ---- LookupTable3

namespace {
// Shared on purpose: Find adds no row between keys that SortUnique would count as one.
constexpr double kKeyTolerance = 0.01;
}

void LookupTable3::SortUnique()
{
    cursor = 0;
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LookupRow& l, const LookupRow& r) { return l.key < r.key; });
    size_t kept = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (kept > 0 && std::fabs(rows[i].key - rows[kept - 1].key) < kKeyTolerance)
            continue;
        // Compacts in place. kept never runs ahead of i, so no unread row is overwritten.
        rows[kept++] = rows[i];
    }
    rows.resize(kept);
    rows.shrink_to_fit();
}

// Binary search for the first key above x among the first sortedCount rows. The result is never
// below start, so start must not lie past the answer. New rows go to the end, unsorted, until
// SortUnique runs.
size_t LookupTable3::Find(double x, size_t start)
{
    size_t end = static_cast<size_t>(std::max<int64_t>(sortedCount, 0));
    end = std::min(end, rows.size());
    size_t lo = std::min(start, end);
    size_t hi = end;
    while (lo < hi) {
        size_t mid = lo + (hi - lo) / 2;
        if (rows[mid].key > x)
            hi = mid;
        else
            lo = mid + 1;
    }
    const size_t q = lo;
    // Outside the sorted part there is no pair of rows to interpolate in.
    if (q == 0 || q >= end)
        return q;
    const LookupRow p = rows[q - 1];
    const LookupRow r = rows[q];
    if (std::fabs(p.key - r.key) >= kKeyTolerance) {
        // The divisor is at least the tolerance. An x equal to p.key gives u = 0 and a duplicate
        // row, which SortUnique later drops.
        double u = (x - p.key) / (r.key - p.key);
        rows.push_back({x, p.a + (r.a - p.a) * u, p.b + (r.b - p.b) * u});
    }
    return q;
}

// Gives the last row whose key is not above x, or -1 below the first. The keys must be ascending.
int LookupTable3::FindIndex(double x, int hint) const
{
    const int n = static_cast<int>(rows.size());
    if (n == 0 || x < rows[0].key)
        return -1;
    if (x >= rows[n - 1].key || n == 1)
        return n - 1;
    int i = std::clamp(hint, 0, n - 2);
    if (x >= rows[i].key) {
        // Needs no bound: x is below the last key, as checked above.
        while (x >= rows[i + 1].key)
            ++i;
        return i;
    }
    // Written as a negated comparison so that NaN walks down to row 0 instead of stopping at the
    // hint.
    while (i > 0 && !(x >= rows[i].key))
        --i;
    return i;
}

bool LookupTable3::Interpolate(double x, double& a, double& b) const
{
    const int n = static_cast<int>(rows.size());
    if (n == 0) {
        a = b = 0.0;
        return false;
    }
    if (n == 1 || x == rows[0].key || std::isnan(x)) {
        a = rows[0].a;
        b = rows[0].b;
        return true;
    }
    if (x == rows[n - 1].key) {
        a = rows[n - 1].a;
        b = rows[n - 1].b;
        return true;
    }
    // Outside the keys the nearest end segment is extended. The cap of n - 2 keeps row d + 1
    // valid.
    int d;
    if (x < rows[0].key)
        d = 0;
    else if (x > rows[n - 1].key)
        d = n - 2;
    else
        d = std::min(FindIndex(x, 0), n - 2);
    const LookupRow& p = rows[d];
    const LookupRow& q = rows[d + 1];
    if (q.key == p.key) {
        a = p.a;
        b = p.b;
        return true;
    }
    a = p.a + (q.a - p.a) / (q.key - p.key) * (x - p.key);
    b = p.b + (q.b - p.b) / (q.key - p.key) * (x - p.key);
    return true;
}

bool LookupTable3::InterpolatePair(double s, double d, double& x, double& y)
{
    const int n = static_cast<int>(rows.size());
    if (n < 2)
        return false;
    int k, m;
    if (s < rows[0].key) {
        // Anchored at row 1 and aimed at row 0, so the direction is reversed and the offset
        // changes sides.
        k = 1;
        m = 0;
    } else if (s >= rows[n - 1].key) {
        k = n - 2;
        m = n - 1;
    } else {
        k = std::min(FindIndex(s, cursor), n - 2);
        cursor = k;
        m = k + 1;
    }
    const LookupRow& rk = rows[k];
    const LookupRow& rm = rows[m];
    const double dX = rm.a - rk.a;
    const double dY = rm.b - rk.b;
    const double len = std::sqrt(dX * dX + dY * dY);
    // Passes 1 beyond either end: with keys 10 and 20, s = 25 gives 1.5.
    const double u = rm.key != rk.key ? (s - rk.key) / (rm.key - rk.key) : 0.0;
    x = rk.a + dX * u;
    y = rk.b + dY * u;
    // Two rows at the same position give no direction for the offset.
    if (len > 0.0) {
        // (dY, -dX) / len is the unit vector to the right of the direction of travel, so a
        // negative d moves to the left. Heading (10, 0) with d = 1 lowers y by 1.
        x += d * dY / len;
        y -= d * dX / len;
    }
    return true;
}

}  // namespace Flowcore
