// Boolean operations of two rings, or of a ring and a polyline: both shapes
// become linked vertex lists, the crossings of their boundaries are inserted
// into both as linked pairs labelled by the direction in which the second
// boundary crosses the first, and the result is traced by walking the lists
// and changing list at labelled crossings.

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "kernel/geo/latlon_line.h"
#include "kernel/geo/plane_segment.h"

namespace Kelo {

namespace {

constexpr std::uint32_t kVertex = 0x1;
constexpr std::uint32_t kCrossing = 0x2;
// On the other shape's list, B marks a passage from the right of the subject's edge to its left
// and A the reverse; the linked node on the subject carries the opposite label. For a
// counter-clockwise subject, whose inside is on the left, B is therefore an entry and A an exit.
constexpr std::uint32_t kLabelA = 0x4;
constexpr std::uint32_t kLabelB = 0x8;
constexpr std::uint32_t kVisited = 0x10;
constexpr std::uint32_t kFirstEnd = 0x20;
constexpr std::uint32_t kSecondEnd = 0x40;
constexpr std::uint32_t kOtherOnSubject = 0x80;
constexpr std::uint32_t kSubjectOnOther = 0x100;
constexpr std::uint32_t kOnBoundary = 0x200;
constexpr std::uint32_t kProperCross = 0x400;
constexpr std::uint32_t kLabels = kLabelA | kLabelB;
constexpr int kNone = -1;

// Links are pool indices. neighbour joins the two nodes of one crossing, one in each list. alpha
// is the squared distance from the start of the subject edge and orders the crossings on that
// edge; it stays 0 in the other list.
struct node {
  int prev = kNone;
  int next = kNone;
  int neighbour = kNone;
  std::uint32_t flags = 0;
  latlon point;
  double alpha = 0.0;
};

int side_sign(double v) {
  if (std::fabs(v) < plane_epsilon) return 0;
  return v > 0.0 ? 1 : -1;
}

// Both shapes' nodes live in one pool, addressed by index, and are freed
// together when the operation ends.
class node_rings {
 public:
  // Appends the points as consecutive nodes and returns the first index: a subject of 4 points
  // takes 0 to 3 and the next shape starts at 4. An empty line would return an index without a
  // node, so callers check sizes first.
  int build(const latlon_line_t& points, bool ring) {
    const int first = static_cast<int>(pool_.size());
    const int n = static_cast<int>(points.size());
    for (int i = 0; i < n; ++i) {
      node v;
      v.point = points[static_cast<std::size_t>(i)];
      v.flags = kVertex;
      v.prev = i > 0 ? first + i - 1 : (ring ? first + n - 1 : kNone);
      v.next = i + 1 < n ? first + i + 1 : (ring ? first : kNone);
      pool_.push_back(v);
    }
    return first;
  }

  // insert_after may reallocate the pool and end the life of this reference, so label goes back to
  // the index after inserting.
  node& operator[](int i) { return pool_[static_cast<std::size_t>(i)]; }

  int insert_after(int at, const latlon& p, double alpha) {
    node v;
    v.point = p;
    v.flags = kCrossing;
    v.alpha = alpha;
    v.prev = at;
    v.next = pool_[static_cast<std::size_t>(at)].next;
    pool_.push_back(v);
    const int id = static_cast<int>(pool_.size()) - 1;
    if (v.next != kNone) pool_[static_cast<std::size_t>(v.next)].prev = id;
    pool_[static_cast<std::size_t>(at)].next = id;
    return id;
  }

  // Node ids of a list in order, starting at `first`.
  std::vector<int> walk(int first) {
    std::vector<int> ids;
    int i = first;
    do {
      ids.push_back(i);
      i = (*this)[i].next;
    } while (i != kNone && i != first);
    return ids;
  }

 private:
  std::vector<node> pool_;
};

struct shapes {
  node_rings nodes;
  int subject = kNone;
  int other = kNone;
  bool other_is_ring = true;
};

// Inserts the crossings of the other shape's boundary with the subject's
// into both lists and labels them.
void label(shapes& s, const latlon_line_t& subject, sign_type orientation) {
  node_rings& nr = s.nodes;
  const std::size_t n = subject.size();
  // Taken before any insertion, so entry si stays the node of subject[si] however many crossings
  // are added between.
  const std::vector<int> subject_vertices = nr.walk(s.subject);
  for (std::size_t si = 0; si < n; ++si) {
    const int s0_id = subject_vertices[si];
    const latlon s0 = subject[si];
    const latlon s1 = subject[(si + 1) % n];
    const line_coefficients ls = line_equation(s0, s1);
    // Each subject edge meets the other list as it now stands, with the crossings of earlier
    // subject edges in it. Those have already cut the other shape's edges into shorter pieces, so
    // a new crossing goes directly behind c0 without sorting.
    int c0_id = s.other;
    for (;;) {
      node& c0 = nr[c0_id];
      // Read before inserting, so the walk steps over the node added behind c0 in this round.
      const int c1_id = c0.next;
      if (c1_id == kNone) {
        // The last node of an open list has no edge of its own.
        if (segment_distance(s0, s1, c0.point) < plane_epsilon) c0.flags |= kOnBoundary;
        break;
      }
      const latlon cp0 = c0.point;
      const latlon cp1 = nr[c1_id].point;
      std::uint32_t f = 0;
      if (segment_distance(s0, s1, cp0) < plane_epsilon) f |= kFirstEnd | kOtherOnSubject;
      if (segment_distance(s0, s1, cp1) < plane_epsilon) f |= kSecondEnd | kOtherOnSubject;
      const bool ccw = orientation == sign_negative;
      if (segment_distance(cp0, cp1, s0) < plane_epsilon) f |= kSubjectOnOther | (ccw ? kFirstEnd : kSecondEnd);
      if (segment_distance(cp0, cp1, s1) < plane_epsilon) f |= kSubjectOnOther | (ccw ? kSecondEnd : kFirstEnd);

      if ((f & kFirstEnd) && (f & kSecondEnd)) {
        nr[c0_id].flags |= kOnBoundary;  // the edges overlap
      } else {
        latlon x;
        std::uint32_t g = 0;
        if (f & kOtherOnSubject) {
          x = (f & kFirstEnd) ? cp0 : cp1;
          // 0xE0 keeps both end flags and kOtherOnSubject but drops kSubjectOnOther, so the
          // start-only comparison below still matches when two vertices coincide.
          g = f & 0xE0;
        } else if (f & kSubjectOnOther) {
          x = (f & kFirstEnd) ? s0 : s1;
          g = f & 0x160;
        } else if (segment_intersection(s0, s1, cp0, cp1, x)) {
          g = kProperCross;
        }
        nr[c0_id].flags |= g;
        if (g != 0) {
          // Which side of S the other edge runs to; when only its start lies
          // on S, judged by its end.
          const int b = g == (kFirstEnd | kOtherOnSubject) ? -side_sign(ls.value(cp1)) : side_sign(ls.value(cp0));
          // Squares order like distances: with crossings at 0.1 and 0.3 along the edge (0.01 and
          // 0.09), one at 0.2 has m = 0.04 and lands between them. before_equal settles ties.
          const double m = s0.distance_sqr(x);
          const bool before_equal = ((g & kOtherOnSubject) && b == 1) || ((g & kSubjectOnOther) && b == -1);
          int at = s0_id;
          for (;;) {
            const int nx = nr[at].next;
            if (nx == kNone || !(nr[nx].flags & kCrossing)) break;
            const double a = nr[nx].alpha;
            if (a < m || (a == m && !before_equal)) {
              at = nx;
              continue;
            }
            break;
          }
          const int in_subject = nr.insert_after(at, x, m);
          const int in_other = nr.insert_after(c0_id, x, 0.0);
          nr[in_subject].neighbour = in_other;
          nr[in_other].neighbour = in_subject;
          // With b equal to 0 the pair stays linked but unlabelled, and the walks pass through it.
          if (b == -1) {
            nr[in_other].flags |= kLabelB;
            nr[in_subject].flags |= kLabelA;
          } else if (b == 1) {
            nr[in_other].flags |= kLabelA;
            nr[in_subject].flags |= kLabelB;
          }
        }
      }
      c0_id = c1_id;
      if (c0_id == s.other) break;  // round the ring
    }
  }

  // An exit and an entry at the same point in that order swap places.
  const std::vector<int> other_nodes = nr.walk(s.other);
  for (std::size_t k = 1; k < other_nodes.size(); ++k) {
    node& a = nr[other_nodes[k - 1]];
    node& b = nr[other_nodes[k]];
    if ((a.flags & kLabels) != kLabelA || (b.flags & kLabels) != kLabelB || a.point != b.point) continue;
    // The points are equal, so only flags and links are exchanged; the partners' back links are
    // then repointed to keep each pair mutual.
    std::swap(a.flags, b.flags);
    std::swap(a.neighbour, b.neighbour);
    if (a.neighbour != kNone) nr[a.neighbour].neighbour = other_nodes[k - 1];
    if (b.neighbour != kNone) nr[b.neighbour].neighbour = other_nodes[k];
  }
}

// Traces rings starting at unvisited nodes labelled `start`, changing list at
// nodes labelled `change`. True when any start node was found.
bool trace(shapes& s, std::uint32_t start, std::uint32_t change, std::list<latlon_line_t>& out) {
  node_rings& nr = s.nodes;
  bool traced = false;
  for (;;) {
    int from = kNone;
    for (int id : nr.walk(s.other))
      if ((nr[id].flags & kLabels) == start && !(nr[id].flags & kVisited)) {
        from = id;
        break;
      }
    if (from == kNone) return traced;
    traced = true;
    latlon_line_t ring;
    // Clipping the square (0,0),(0,2),(2,2),(2,0) with (1,1),(1,3),(3,3),(3,1) uses start B and
    // change A. The walk begins on the other list at (2,1), takes (1,1) and reaches (1,2),
    // labelled A. It changes to the subject, takes (2,2) and meets (2,1), already visited through
    // its partner, which closes a ring of four points.
    for (int cur = from; cur != kNone;) {
      node& v = nr[cur];
      if (v.flags & kVisited) {
        // A walk that meets a visited node anywhere but at its own starting point has not closed,
        // and its points are discarded.
        if (!ring.empty() && v.point != ring.front()) ring.clear();
        break;
      }
      v.flags |= kVisited;
      if (v.neighbour != kNone) nr[v.neighbour].flags |= kVisited;
      if (ring.empty() || ring.back() != v.point) ring.push_back(v.point);
      if ((v.flags & kLabels) == change && v.neighbour != kNone) cur = v.neighbour;
      cur = nr[cur].next;
    }
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    // Smaller traces are dropped, yet the result is still true, so callers do not fall back to the
    // containment cases.
    if (ring.size() >= 3) out.push_back(std::move(ring));
  }
}

// Needed between two traces over the same lists: the first leaves its crossings and their partners
// visited, and the second would skip them as starts.
void clear_visited(shapes& s) {
  for (int first : {s.subject, s.other})
    for (int id : s.nodes.walk(first)) s.nodes[id].flags &= ~kVisited;
}

struct boundary_contact {
  bool all_on = true;
  bool touched = false;
};

// Runs after label, so inserted crossings count as well as the original vertices; one node without
// the overlap mark clears all_on.
boundary_contact contact(shapes& s) {
  boundary_contact c;
  for (int id : s.nodes.walk(s.other)) {
    const std::uint32_t f = s.nodes[id].flags;
    if (!(f & kOnBoundary)) c.all_on = false;
    if (f & (kOtherOnSubject | kSubjectOnOther | kOnBoundary | kProperCross)) c.touched = true;
  }
  return c;
}

// Decides the result when the boundaries do not cross in a traceable way.
void containment(shapes& sh, const latlon_line_t& subject, const latlon_line_t& other,
                 std::list<latlon_line_t>* clipped, std::list<latlon_line_t>* merged, sign_type orientation) {
  const boundary_contact c = contact(sh);
  const latlon_line_t* s = &subject;
  const latlon_line_t* o = &other;
  if (c.all_on) {
    if (orientation != sign_negative) return;
    if (clipped) clipped->push_back(other);
    if (merged) merged->push_back(other);
    return;
  }
  // Without contact one vertex decides for the whole ring, since its boundary then lies entirely
  // on one side of the other's.
  if (!c.touched) {
    if (s->contains(o->front())) {
      if (orientation != sign_negative) return;
      if (clipped) clipped->push_back(*o);
      if (merged) merged->push_back(*s);
      return;
    }
    if (o->contains(s->front())) {
      if (orientation == sign_negative) {
        if (clipped) clipped->push_back(*s);
        if (merged) merged->push_back(*o);
        return;
      }
      // For the remaining orientations nothing is clipped, and the swap puts the outer ring first
      // in merged.
      std::swap(s, o);
    }
  }
  if (merged) {
    merged->push_back(*s);
    merged->push_back(*o);
  }
}

void start(shapes& s, const latlon_line_t& subject, const latlon_line_t& other, bool other_is_ring) {
  s.subject = s.nodes.build(subject, true);
  s.other = s.nodes.build(other, other_is_ring);
  s.other_is_ring = other_is_ring;
}

// Crossing test of the polygon cut: direction d (0 for none) and point x.
int cut_crossing(const latlon& p0, const latlon& p1, const latlon& q0, const latlon& q1, latlon& x) {
  const double dpx = p1.lat - p0.lat, dpy = p1.lon - p0.lon;
  const double dqx = q1.lat - q0.lat, dqy = q1.lon - q0.lon;
  const double angle = std::atan2(dpx * dqy - dpy * dqx, dpx * dqx + dpy * dqy);
  if (std::fabs(std::fabs(angle) - M_PI) < 1e-10) return 0;  // anti-parallel
  int touch = 0;
  if (segment_distance(p0, p1, q0) < plane_epsilon) touch |= 1;
  if (segment_distance(p0, p1, q1) < plane_epsilon) touch |= 2;
  if (segment_distance(q0, q1, p0) < plane_epsilon) touch |= 4;
  if (segment_distance(q0, q1, p1) < plane_epsilon) touch |= 8;
  if (touch) {
    if ((touch & 3) == 3 || (touch & 12) == 12) return 0;  // overlap
    // A touching vertex is copied, not computed, which lets split_polygon recognise it by
    // comparing points for equality.
    x = (touch & 1) ? q0 : (touch & 2) ? q1 : (touch & 4) ? p0 : p1;
  } else if (!segment_intersection(p0, p1, q0, q1, x)) {
    return 0;
  }
  const line_coefficients lq = line_equation(q0, q1);
  // P starts on Q, so its start has no side; the end is judged with the sign reversed. Either way
  // 1 means that P passes from the left of Q to its right.
  if (touch & 4) return -side_sign(lq.value(p1));
  return side_sign(lq.value(p0));
}

// mark is 0 away from a crossing and 1 or 2 at one, by direction; original is false for points
// inserted between the given ones.
struct path_node {
  latlon point;
  int mark = 0;
  bool original = true;
};

// Cuts a part along a chord; false when the cut does not apply.
bool cut_part(const std::vector<latlon>& part, const std::vector<latlon>& chord, std::vector<latlon>& one,
              std::vector<latlon>& two) {
  // The chord's ends must be vertices of the part, matched exactly. On false, one and two are
  // untouched and the caller keeps the part whole.
  const latlon& m1 = chord.front();
  const latlon& m2 = chord.back();
  if (m1 == m2) return false;
  const std::size_t n = part.size();
  std::size_t i1 = n, i2 = n;
  for (std::size_t k = 0; k < n; ++k) {
    if (i1 == n && part[k] == m1) i1 = k;
    if (i2 == n && part[k] == m2) i2 = k;
  }
  if (i1 == n || i2 == n || i1 == i2) return false;
  // Adding n first keeps the unsigned difference from wrapping, and i1 != i2 keeps the remainder
  // at least 1. With n = 6, i1 = 5 and i2 = 2 this is (2 + 6 - 5) % 6 - 1 = 2, for vertices 0 and
  // 1.
  const std::size_t between12 = (i2 + n - i1) % n - 1;  // strictly after i1 up to before i2
  const std::size_t between21 = (i1 + n - i2) % n - 1;
  if (chord.size() + between12 < 3 || chord.size() + between21 < 3) return false;
  // One part returns along the reversed chord and the other follows it forward, so both keep the
  // direction of the part being cut.
  one.assign(chord.rbegin(), chord.rend());
  for (std::size_t k = (i1 + 1) % n; k != i2; k = (k + 1) % n) one.push_back(part[k]);
  two.clear();
  for (std::size_t k = (i2 + 1) % n; k != i1; k = (k + 1) % n) two.push_back(part[k]);
  two.insert(two.end(), chord.begin(), chord.end());
  return true;
}

}  // namespace

bool latlon_line_t::clip_polygon(const latlon_line_t& other, std::list<latlon_line_t>& out,
                                 sign_type orientation) const {
  out.clear();
  if (size() < 3 || other.size() < 3) return false;
  shapes s;
  start(s, *this, other, true);
  label(s, *this, orientation);
  if (trace(s, kLabelB, kLabelA, out)) return true;
  const boundary_contact c = contact(s);
  const latlon_line_t* candidate = nullptr;
  if (c.all_on) {
    candidate = &other;
  } else {
    // Contact without a traced start leaves out empty and still counts as success; false is kept
    // for rings of fewer than three points.
    if (c.touched) return true;
    if (contains(other.front()))
      candidate = &other;
    else if (other.contains(front()))
      candidate = this;
    else
      return true;
  }
  if (orientation == sign_negative) out.push_back(*candidate);
  return true;
}

bool latlon_line_t::merge_polygon(const latlon_line_t& other, std::list<latlon_line_t>& out,
                                  sign_type orientation) const {
  out.clear();
  if (size() < 3 || other.size() < 3) return false;
  shapes s;
  start(s, *this, other, true);
  label(s, *this, orientation);
  // With the labels exchanged the walk follows the outer stretches: the two squares worked through
  // in trace give one ring of eight points, from (1,2) round to (0,2).
  if (!trace(s, kLabelA, kLabelB, out)) containment(s, *this, other, nullptr, &out, orientation);
  return true;
}

bool latlon_line_t::clip_merge_polygon(const latlon_line_t& other, std::list<latlon_line_t>& clipped,
                                       std::list<latlon_line_t>& merged, sign_type orientation) const {
  clipped.clear();
  merged.clear();
  if (size() < 3 || other.size() < 3) return false;
  shapes s;
  start(s, *this, other, true);
  label(s, *this, orientation);
  if (!trace(s, kLabelB, kLabelA, clipped)) {
    containment(s, *this, other, &clipped, &merged, orientation);
    return true;
  }
  clear_visited(s);
  trace(s, kLabelA, kLabelB, merged);
  return true;
}

bool latlon_line_t::clip_polyline(const latlon_line_t& polyline, std::list<latlon_line_t>& out,
                                  sign_type orientation) const {
  out.clear();
  if (size() < 3 || polyline.size() < 2) return false;
  shapes s;
  start(s, *this, polyline, false);
  const bool inside = contains(polyline.front());
  // A polyline that begins on the wanted side has no crossing to open its first piece, so its
  // first node is labelled here. sign_negative wants the inside, other values the outside. label
  // only adds flags to this node, so the mark survives it.
  if (inside == (orientation == sign_negative)) s.nodes[s.other].flags |= kLabelB;
  label(s, *this, orientation);
  node_rings& nr = s.nodes;
  bool traced = false;
  for (;;) {
    int from = kNone;
    for (int id : nr.walk(s.other))
      if ((nr[id].flags & kLabels) == kLabelB && !(nr[id].flags & kVisited)) {
        from = id;
        break;
      }
    if (from == kNone) break;
    traced = true;
    latlon_line_t piece;
    for (int cur = from; cur != kNone; cur = nr[cur].next) {
      node& v = nr[cur];
      if (v.flags & kVisited) break;
      if (cur != from && (v.flags & kLabels) == kLabelB) return false;  // a malformed label sequence
      v.flags |= kVisited;
      if (piece.empty() || piece.back() != v.point) piece.push_back(v.point);
      // The exit point belongs to the piece; without an exit the piece runs to the end of the
      // polyline.
      if ((v.flags & kLabels) == kLabelA) break;
    }
    if (piece.size() >= 2) out.push_back(std::move(piece));
  }
  if (!traced) {
    bool all_on = true;
    for (int id : nr.walk(s.other)) all_on = all_on && (nr[id].flags & kOnBoundary);
    if (all_on) out.push_back(polyline);
  }
  return true;
}

bool latlon_line_t::split_polygon(const latlon_line_t& polyline, std::list<latlon_line_t>& out) const {
  out.clear();
  if (polyline.size() < 2 || size() < 3) return false;
  // Lists, because q, r and e0 must stay valid while crossings are inserted around them.
  std::list<path_node> path;
  for (const latlon& p : polyline)
    if (path.empty() || path.back().point != p) path.push_back({p, 0, true});
  std::list<latlon> part;
  for (const latlon& p : *this)
    if (part.empty() || part.back() != p) part.push_back(p);
  if (part.size() > 1 && part.back() == part.front()) part.pop_back();
  if (path.size() < 2 || part.size() < 3) return false;

  // Crossings: new vertices into the part ring, marks onto the path.
  for (auto q = path.begin(); q != path.end();) {
    auto r = std::next(q);
    while (r != path.end() && !r->original) ++r;
    if (r == path.end()) break;
    for (auto e0 = part.begin(); e0 != part.end();) {
      auto e1 = std::next(e0) == part.end() ? part.begin() : std::next(e0);
      // Fixed before the insertion, so the vertex added behind e0 is not tested again with the
      // same path edge.
      const auto next_edge = std::next(e0);
      latlon x;
      const int d = cut_crossing(q->point, r->point, *e0, *e1, x);
      if (d != 0) {
        // The crossing must become a ring vertex, because cut_part looks for chord ends only among
        // the vertices.
        if (x != *e0 && x != *e1) part.insert(std::next(e0), x);
        const int code = d == -1 ? 2 : 1;
        if (x == q->point) {
          q->mark = code;
        } else if (x == r->point) {
          r->mark = code;
        } else {
          // Crossings are found in ring order, which need not be path order, so they are sorted in
          // by distance from q.
          const double dx = q->point.distance_sqr(x);
          auto at = std::next(q);
          bool merged = false;
          for (; at != r; ++at) {
            if (at->point == x) {
              at->mark = code;
              merged = true;
              break;
            }
            if (q->point.distance_sqr(at->point) > dx) break;
          }
          if (!merged) path.insert(at, {x, code, false});
        }
      }
      e0 = next_edge;
    }
    q = r;
  }

  std::vector<std::vector<latlon>> parts(1, std::vector<latlon>(part.begin(), part.end()));
  const std::size_t n = size();
  // Tests against the whole original ring, not the current part, and rejects midpoints within the
  // tolerance of an edge, so a stretch along the boundary makes no cut.
  auto well_inside = [&](const latlon& a, const latlon& b) {
    const latlon mid = (a + b) * 0.5;
    if (!contains(mid)) return false;
    if (segment_distance((*this)[n - 1], (*this)[0], mid) <= plane_epsilon) return false;
    for (std::size_t i = 0; i + 1 < n; ++i)
      if (segment_distance((*this)[i], (*this)[i + 1], mid) <= plane_epsilon) return false;
    return true;
  };
  auto m1 = path.begin();
  while (m1 != path.end() && m1->mark == 0) ++m1;
  while (m1 != path.end()) {
    auto m2 = std::next(m1);
    while (m2 != path.end() && m2->mark == 0) ++m2;
    if (m2 == path.end()) break;
    std::vector<latlon> chord;
    for (auto it = m1;; ++it) {
      chord.push_back(it->point);
      if (it == m2) break;
    }
    bool inside = false;
    for (std::size_t k = 0; k + 1 < chord.size() && !inside; ++k) inside = well_inside(chord[k], chord[k + 1]);
    if (inside) {
      std::vector<std::vector<latlon>> next;
      // Earlier cuts have divided the ring, so the chord is tried on each part. For the square
      // (0,0),(0,2),(2,2),(2,0) and a path from (1,-1) to (1,3), the chord from (1,0) to (1,2)
      // gives (1,2),(1,0),(0,0),(0,2) and (2,2),(2,0),(1,0),(1,2).
      for (const std::vector<latlon>& p : parts) {
        std::vector<latlon> one, two;
        if (cut_part(p, chord, one, two)) {
          next.push_back(std::move(one));
          next.push_back(std::move(two));
        } else {
          next.push_back(p);
        }
      }
      parts.swap(next);
    }
    m1 = m2;
  }
  // A path that makes no cut gives false and leaves out empty.
  if (parts.size() < 2) return false;
  for (const std::vector<latlon>& p : parts) out.emplace_back(p.data(), p.data() + p.size());
  return true;
}

}  // namespace Kelo
