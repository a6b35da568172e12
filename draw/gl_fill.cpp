/*
 * Turns polygons into flat triangle lists with the GLU tessellator, and refines such lists by
 * repeated splitting. The tessellator works on longitude and latitude as a plane, while altitude
 * travels along in the vertices its callbacks receive. Those callbacks share one state object,
 * passed as polygon data: each primitive's vertices are gathered, then turned into separate
 * triangles when it ends.
 */
#include "draw/gl_fill.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace Kelo::draw {

namespace {

#ifndef CALLBACK
#define CALLBACK
#endif

// The strip holds pointers, some of them into made. A deque keeps its elements in place when it
// grows at the end; a vector would move them and leave those pointers dangling.
struct tess_state {
  std::deque<latlonalt> made;  // vertices the tessellator adds where rings cross
  std::vector<const latlonalt*> strip;
  GLenum mode = GL_TRIANGLES;
  std::vector<latlonalt> out;
};

void CALLBACK on_begin(GLenum mode, void* data) {
  auto* s = static_cast<tess_state*>(data);
  s->mode = mode;
  s->strip.clear();
}

void CALLBACK on_vertex(void* vertex, void* data) {
  static_cast<tess_state*>(data)->strip.push_back(static_cast<const latlonalt*>(vertex));
}

// Turns the gathered primitive into separate triangles. Every second triangle of a strip has two
// corners swapped to keep the winding: four vertices give (0, 1, 2) and (2, 1, 3).
void CALLBACK on_end(void* data) {
  auto* s = static_cast<tess_state*>(data);
  const auto& v = s->strip;
  auto tri = [&](size_t a, size_t b, size_t c) { s->out.insert(s->out.end(), {*v[a], *v[b], *v[c]}); };
  if (s->mode == GL_TRIANGLES) {
    for (size_t i = 0; i + 2 < v.size(); i += 3) tri(i, i + 1, i + 2);
  } else if (s->mode == GL_TRIANGLE_FAN) {
    for (size_t i = 1; i + 1 < v.size(); ++i) tri(0, i, i + 1);
  } else if (s->mode == GL_TRIANGLE_STRIP) {
    for (size_t i = 0; i + 2 < v.size(); ++i) i % 2 ? tri(i + 1, i, i + 2) : tri(i, i + 1, i + 2);
  }
  s->strip.clear();
}

// Coordinates arrive as longitude, then latitude. Unused vertex slots are null and are skipped;
// altitudes 10 and 20 with weights 0.25 and 0.75 give 17.5.
void CALLBACK on_combine(GLdouble coords[3], void* vertex[4], GLfloat weight[4], void** out, void* data) {
  auto* s = static_cast<tess_state*>(data);
  double alt = 0;
  for (int i = 0; i < 4; ++i)
    if (vertex[i]) alt += weight[i] * static_cast<const latlonalt*>(vertex[i])->alt;
  s->made.push_back(latlonalt(coords[1], coords[0], alt));
  *out = &s->made.back();
}

void CALLBACK on_error(GLenum, void*) {}

// An edge flag callback makes the tessellator give plain triangles.
void CALLBACK on_edge_flag(GLboolean, void*) {}

// An outer ring failing this gives an empty result, while a failing hole is just left out.
bool usable(const std::vector<latlonalt>& ring) {
  if (ring.size() < 3) return false;
  for (const auto& p : ring)
    if (!std::isfinite(p.lat) || !std::isfinite(p.lon) || !std::isfinite(p.alt)) return false;
  return true;
}

}  // namespace

std::vector<latlonalt> triangulate_polygon(const std::vector<latlonalt>& outer,
                                           const std::vector<std::vector<latlonalt>>& holes) {
  tess_state state;
  if (!usable(outer)) return state.out;
  GLUtesselator* tess = gluNewTess();
  if (!tess) return state.out;
  using callback = void(CALLBACK*)();
  gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<callback>(on_begin));
  gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<callback>(on_vertex));
  gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<callback>(on_end));
  gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<callback>(on_combine));
  gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<callback>(on_error));
  gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<callback>(on_edge_flag));
  gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
  // The points lie in the plane z = 0, so its normal is given rather than computed.
  gluTessNormal(tess, 0, 0, 1);
  // The tessellator keeps pointers to the coordinates until it ends.
  std::vector<std::vector<GLdouble>> coords;
  auto ring = [&](const std::vector<latlonalt>& r) {
    if (!usable(r)) return;
    gluTessBeginContour(tess);
    // Sized in full before pointers are taken. When coords itself grows, the inner vectors are
    // moved and keep their buffers, so earlier pointers hold.
    coords.emplace_back(r.size() * 3);
    std::vector<GLdouble>& c = coords.back();
    for (size_t i = 0; i < r.size(); ++i) {
      c[i * 3] = r[i].lon;
      c[i * 3 + 1] = r[i].lat;
      c[i * 3 + 2] = 0;
      // The vertex data points into the caller's ring, which must stay unchanged until the polygon
      // ends; the callbacks only read it.
      gluTessVertex(tess, &c[i * 3], const_cast<latlonalt*>(&r[i]));
    }
    gluTessEndContour(tess);
  };
  gluTessBeginPolygon(tess, &state);
  ring(outer);
  for (const auto& h : holes) ring(h);
  gluTessEndPolygon(tess);
  gluDeleteTess(tess);
  return std::move(state.out);
}

std::vector<latlonalt> subdivide_triangles(const std::vector<latlonalt>& triangles, double step,
                                           size_t max_triangles) {
  std::vector<latlonalt> current = triangles;
  // Written this way round so that a NaN step also returns the input unsplit.
  if (!(step > 0)) return current;
  auto span = [](const latlonalt& a, const latlonalt& b) {
    return std::max(std::fabs(a.lat - b.lat), std::fabs(a.lon - b.lon));
  };
  auto mid = [](const latlonalt& a, const latlonalt& b) {
    return latlonalt((a.lat + b.lat) / 2, (a.lon + b.lon) / 2, (a.alt + b.alt) / 2);
  };
  // Each round halves the edges of what it splits: 0.1 against a step of 0.03 goes to 0.05, then
  // 0.025. The limit stops a tiny step from looping on.
  for (int round = 0; round < 16; ++round) {
    std::vector<latlonalt> next;
    next.reserve(current.size());
    bool split = false;
    size_t count = current.size() / 3;
    for (size_t i = 0; i + 2 < current.size(); i += 3) {
      const latlonalt &a = current[i], &b = current[i + 1], &c = current[i + 2];
      const bool long_edge = std::max({span(a, b), span(b, c), span(c, a)}) > step;
      // A split replaces one triangle with four, adding 3. With 10 triangles and a limit of 12, 13
      // is too many, so they stay whole.
      if (!long_edge || count + 3 > max_triangles) {
        next.insert(next.end(), {a, b, c});
        continue;
      }
      count += 3;
      split = true;
      const latlonalt ab = mid(a, b), bc = mid(b, c), ca = mid(c, a);
      // Three corner triangles and the middle one, each wound like the original.
      next.insert(next.end(), {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca});
    }
    current = std::move(next);
    if (!split) break;
  }
  return current;
}

}  // namespace Kelo::draw
