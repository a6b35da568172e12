/*
 * Holds a river's cross sections, puts them in order of distance and gives each a centre and two
 * bank points on the map. The Add functions append in call order; BuildSections then sorts,
 * prepares and places what was added. RefineToDxMax measures gaps between list neighbours, so it
 * relies on the order BuildSections leaves. Placement interpolates in the two side lines when both
 * have rows, and otherwise works from the main line and the levee offsets. The lines are changed
 * in place, so sorting and added rows stay visible to their owner.
 */
#include "section_grid_builder.h"

#include <algorithm>
#include <cmath>

#include "traverse_circle.h"

namespace RiverOne {

namespace {

bool HasRows(const Flowcore::LookupTable3* t) { return t && !t->rows.empty(); }

MapPoint At(const Flowcore::LookupTable3& t, double s) {
  MapPoint p;
  t.Interpolate(s, p.x, p.y);
  return p;
}

}  // namespace

CRiverTraverseArbitrary* SectionGridBuilder::AddTr(double distance, float roughness,
                                                   const float* points, int numFloats,
                                                   float depthStep) {
  auto s = CRiverTraverseArbitrary::Create(distance, roughness, points, numFloats, depthStep);
  // Taken before the move, which empties s. The pointer outlives later sorting because that moves
  // the unique_ptrs, not the sections they hold.
  CRiverTraverseArbitrary* raw = s.get();
  sections.push_back(std::move(s));
  return raw;
}

CRiverTraverseArbitrary* SectionGridBuilder::AddTrDistributedRoughness(
    double distance, const float* points, const float* roughness, int numFloats, int leveeIndex1,
    int leveeIndex2, float depthStep) {
  // Without a point or without values there is no roughness to read.
  const bool any = roughness && points && numFloats >= 2;
  // Floats come in pairs and n points bound n - 1 segments: numFloats = 10 gives 5 points and 4
  // roughness values, a single point gives 0.
  const int segments = any ? std::max(numFloats / 2 - 1, 0) : 0;
  CRiverTraverseArbitrary* s = AddTr(distance, any ? roughness[0] : 0.0f, points, numFloats, depthStep);
  s->SetLeveeIndexes(leveeIndex1, leveeIndex2);
  s->SetDistributedRoughness(roughness, segments);
  return s;
}

CRiverTraverseCircle* SectionGridBuilder::AddTrCircle(double distance, float roughness,
                                                      float bedElevation, float diameter) {
  auto c = CRiverTraverseCircle::Create(distance, roughness, bedElevation, diameter);
  CRiverTraverseCircle* raw = c.get();
  sections.push_back(std::move(c));
  return raw;
}

void SectionGridBuilder::SortByDistance() {
  // Stable, so sections at the same distance keep the order in which they were added.
  std::stable_sort(sections.begin(), sections.end(), [](const auto& a, const auto& b) {
    return a->GetDistance() < b->GetDistance();
  });
}

// Centre on the main line at the section's distance, banks along the unit
// normal to the right of increasing distance. Before the first row the first
// segment is extended backwards with the same orientation, so the banks stay
// on their sides.
void SectionGridBuilder::PlaceOnMainLine(CRiverTraverse& s, int& cursor) const {
  const auto& rows = mainLine->rows;
  const int n = static_cast<int>(rows.size());
  if (n < 2) return;
  const double d = s.GetDistance();
  int k;
  // Outside the rows the end segment is extended, with t below 0 before the line and 1 or more
  // from its last row on. Capping k at n - 2 keeps row k + 1 in range.
  if (d < rows[0].key)
    k = 0;
  else if (d >= rows[n - 1].key)
    k = n - 2;
  else
    k = cursor = std::min(mainLine->FindIndex(d, cursor), n - 2);
  const Flowcore::LookupRow& a = rows[k];
  const Flowcore::LookupRow& b = rows[k + 1];
  const double dx = b.a - a.a, dy = b.b - a.b;
  const double len = std::sqrt(dx * dx + dy * dy);
  const double t = b.key != a.key ? (d - a.key) / (b.key - a.key) : 0.0;
  const MapPoint p{a.a + t * dx, a.b + t * dy};
  MapPoint nrm;
  // A segment along +x (dx 10, dy 0) gives the normal (0, -1). For coinciding rows the normal
  // stays zero and both banks fall on the centre.
  if (len > 1e-6) nrm = {dy / len, -dx / len};
  const double o1 = s.GetLeveeOffset1(), o2 = s.GetLeveeOffset2();
  s.SetCenterPoint(p);
  s.SetBankPoint2(p.x + nrm.x * o2, p.y + nrm.y * o2);
  s.SetBankPoint1(p.x + nrm.x * o1, p.y + nrm.y * o1);
}

void SectionGridBuilder::BuildSections() {
  SortByDistance();
  for (auto& s : sections) s->Prepare();
  // One side line with rows is not enough, since each bank is read from its own line. Without a
  // main line as well, the sections stay sorted and prepared but unplaced.
  if (!HasRows(sideLine1) || !HasRows(sideLine2)) {
    if (!mainLine) return;
    mainLine->SortUnique();
    int cursor = 0;
    for (auto& s : sections) PlaceOnMainLine(*s, cursor);
    return;
  }

  // Side lines get rows half-way between neighbouring sections, so the
  // banks between two sections follow the lines.
  for (Flowcore::LookupTable3* side : {sideLine2, sideLine1}) {
    std::stable_sort(side->rows.begin(), side->rows.end(),
                     [](const auto& a, const auto& b) { return a.key < b.key; });
    side->sortedCount = static_cast<int64_t>(side->rows.size());
    size_t pos = 0;
    for (size_t i = 1; i < sections.size(); ++i) {
      const double mid = (sections[i - 1]->GetDistance() + sections[i]->GetDistance()) / 2;
      // Midpoints rise because the sections are sorted, so each search can begin at the last
      // position. Sections at 100 and 140 ask for 120.
      pos = side->Find(mid, pos);
    }
    side->SortUnique();
  }
  if (mainLine->rows.empty()) {
    // The midline of the two side lines at every row of either.
    auto addMid = [this](const Flowcore::LookupTable3& from, const Flowcore::LookupTable3& other) {
      for (const Flowcore::LookupRow& r : from.rows) {
        const MapPoint o = At(other, r.key);
        mainLine->Add(r.key, (r.a + o.x) / 2, (r.b + o.y) / 2);
      }
    };
    // Both directions are needed because either line may have rows at keys the other lacks.
    addMid(*sideLine2, *sideLine1);
    addMid(*sideLine1, *sideLine2);
  }
  mainLine->SortUnique();
  for (auto& s : sections) {
    const double d = s->GetDistance();
    s->SetCenterPoint(At(*mainLine, d));
    s->SetBankPoint2(At(*sideLine2, d));
    s->SetBankPoint1(At(*sideLine1, d));
  }
}

void SectionGridBuilder::RefineToDxMax(float dxMax) {
  if (!(dxMax > 0.0f)) return;  // the river requires a positive maximum
  const size_t n = sections.size();
  std::vector<int> parts(n, 0);
  for (size_t i = 1; i < n; ++i) {
    const double gap = sections[i]->GetDistance() - sections[i - 1]->GetDistance();
    // A gap of 25 with dxMax 10 gives ceil(2.5) = 3 parts, hence two new sections. Gaps within the
    // limit keep 0 and insert nothing.
    if (gap > dxMax) parts[i] = static_cast<int>(std::ceil(gap / dxMax));
  }
  for (size_t i = 0; i < n; ++i)
    if (!sections[i]->IsPrepared()) sections[i]->Prepare();

  int cursor = 0;
  for (size_t i = 1; i < n; ++i) {
    const int m = parts[i];
    for (int k = 1; k < m; ++k) {
      const double x = static_cast<float>(k) / static_cast<float>(m);
      auto s = sections[i - 1]->Interpolate(*sections[i], x);
      if (mainLine && mainLine->rows.size() >= 2) PlaceOnMainLine(*s, cursor);
      // Appending leaves the first n sections at their indexes, which the loop still reads;
      // sorting has to wait until it ends.
      sections.push_back(std::move(s));
    }
  }
  SortByDistance();
}

}  // namespace RiverOne
