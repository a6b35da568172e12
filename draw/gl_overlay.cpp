/*
 * Turns items given by latitude and longitude into world vertices, keeps one vertex buffer for
 * each ground key, and draws the items kind by kind with the caller's program. Edits only change
 * the list and set m_dirty; the next draw that has items drops every build and makes the one it
 * needs, the other keys following as their panes are drawn. A build holds one range per item in
 * list order and label pointers into m_items, so a change to the list that did not set m_dirty
 * would leave both wrong.
 */
#include "draw/gl_overlay.h"

#include <algorithm>
#include <cmath>

#include "draw/gl_fill.h"

namespace Kelo::draw {

gl_overlay_set::~gl_overlay_set() { release_gl(); }

void gl_overlay_set::release_builds() {
  for (auto& [key, b] : m_builds) {
    if (b.vao) glDeleteVertexArrays(1, &b.vao);
    if (b.vbo) glDeleteBuffers(1, &b.vbo);
  }
  m_builds.clear();
}

void gl_overlay_set::release_gl() {
  // The items themselves stay, and the dirty flag makes the next draw build their buffers again.
  release_builds();
  m_labels.release_gl();
  m_dirty = true;
}

// Handles count up from 1 and are not given out again, so one kept after its item was removed
// finds nothing instead of another item.
uint64_t gl_overlay_set::add(const overlay_item& item) {
  m_items.push_back({m_next, item});
  m_dirty = true;
  return m_next++;
}

bool gl_overlay_set::replace(uint64_t handle, const overlay_item& item) {
  for (auto& e : m_items)
    if (e.handle == handle) {
      e.item = item;
      m_dirty = true;
      return true;
    }
  return false;
}

bool gl_overlay_set::remove(uint64_t handle) {
  auto it = std::find_if(m_items.begin(), m_items.end(), [&](const entry& e) { return e.handle == handle; });
  if (it == m_items.end()) return false;
  m_items.erase(it);
  m_dirty = true;
  return true;
}

void gl_overlay_set::clear() {
  m_items.clear();
  m_dirty = true;
}

std::vector<vec3> gl_overlay_set::world_vertices(const overlay_item& item, const ground_height& ground) const {
  std::vector<vec3> out;
  auto place = [&](const latlon& p, double alt) {
    // Over ground at 120 m, an altitude of 5 gives 125 when draped and relative, 120 when only
    // draped, and 5 when not draped. Without a ground function the ground counts as 0.
    const double h = item.draped ? (ground ? ground(p) : 0.0) + (item.relative ? alt : 0.0) : alt;
    out.push_back(geodetic_to_world(p, h));
  };
  const auto& pts = item.positions;
  if (item.kind == overlay_item::icon || item.kind == overlay_item::text) return out;
  if (item.kind == overlay_item::fill) {
    std::vector<latlonalt> triangles = triangulate_polygon(pts, item.holes);
    // Only vertices take the ground's height, so a large triangle would cut through the hills
    // between its corners.
    if (item.draped) triangles = subdivide_triangles(triangles, m_step);
    out.reserve(triangles.size());
    for (const auto& p : triangles) place(p, p.alt);
    return out;
  }
  if (item.kind == overlay_item::points || item.kind == overlay_item::solid || !item.draped || item.straight) {
    for (const auto& p : pts) place(p, p.alt);
    // The line is drawn as a strip, which does not close itself, so the first position is repeated
    // at the end.
    if (item.kind == overlay_item::line && item.closed && pts.size() > 2) place(pts.front(), pts.front().alt);
    return out;
  }
  const size_t n = pts.size();
  // Four positions make four segments when closed, the last running back to the first, and three
  // when open. The test of n keeps the unsigned n - 1 from wrapping for an empty item.
  const size_t segments = item.closed && n > 2 ? n : (n ? n - 1 : 0);
  if (n == 1) place(pts[0], pts[0].alt);
  for (size_t s = 0; s < segments; ++s) {
    const latlonalt& a = pts[s];
    const latlonalt& b = pts[(s + 1) % n];
    const double span = std::max(std::fabs(b.lat - a.lat), std::fabs(b.lon - a.lon));
    // A span of 0.0012 with a step of 0.0005 gives 2.4, so 3 pieces. The limit of 1024 is reached
    // at 0.512 radians with that step; longer segments get longer pieces.
    const int pieces = std::clamp(int(std::ceil(span / std::max(m_step, 1e-9))), 1, 1024);
    // Later segments skip k = 0, because the segment before has already placed the shared
    // position.
    for (int k = s == 0 ? 0 : 1; k <= pieces; ++k) {
      const double f = double(k) / pieces;
      place(latlon(a.lat + (b.lat - a.lat) * f, a.lon + (b.lon - a.lon) * f), a.alt + (b.alt - a.alt) * f);
    }
  }
  return out;
}

gl_overlay_set::build& gl_overlay_set::built(const ground_height& ground, uint64_t ground_key) {
  if (m_dirty) {
    release_builds();
    m_dirty = false;
  }
  // An existing build is used as it is: the ground function is not asked again until something
  // sets m_dirty, so ground that differs needs its own key.
  auto [it, added] = m_builds.try_emplace(ground_key);
  build& b = it->second;
  if (!added) return b;
  std::vector<float> data;
  bool centred = false;
  for (auto& e : m_items) {
    if ((e.item.kind == overlay_item::icon || e.item.kind == overlay_item::text) && !e.item.positions.empty()) {
      const latlonalt& p = e.item.positions.front();
      const double h = e.item.draped ? (ground ? ground(p) : 0.0) + (e.item.relative ? p.alt : 0.0) : p.alt;
      b.labels.push_back({&e.item, geodetic_to_world(p, h)});
    }
    const std::vector<vec3> world = world_vertices(e.item, ground);
    // Vertices are stored relative to the first one found. At the earth's radius a float moves in
    // steps of half a metre, which would make the shapes jitter; the small differences keep their
    // precision, and draw puts the centre back through the matrix.
    if (!centred && !world.empty()) {
      b.centre = world.front();
      centred = true;
    }
    // Icons, texts and empty items get a range of count 0 too, so that ranges[i] belongs to
    // m_items[i]. Three floats make a vertex: 30 floats stored so far give a first of 10.
    b.ranges.emplace_back(GLint(data.size() / 3), GLsizei(world.size()));
    for (const vec3& w : world) {
      const vec3 r = w - b.centre;
      data.insert(data.end(), {float(r.x), float(r.y), float(r.z)});
    }
  }
  glGenVertexArrays(1, &b.vao);
  glGenBuffers(1, &b.vbo);
  glBindVertexArray(b.vao);
  glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.empty() ? nullptr : data.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);
  glBindVertexArray(0);
  return b;
}

void gl_overlay_set::draw(GLuint program, const gl_transform& transform, const ground_height& ground,
                          float depth_offset, uint64_t& vertices, uint32_t pane_bit, uint64_t ground_key,
                          label_layout* layout) {
  if (m_items.empty()) return;
  const build& b = built(ground, ground_key);
  glUseProgram(program);
  const auto mvp = (transform.view_projection * mat4::translation(b.centre)).to_gl();
  glUniformMatrix4fv(glGetUniformLocation(program, "u_mvp"), 1, GL_FALSE, mvp.data());
  glUniform1f(glGetUniformLocation(program, "u_depth_offset"), depth_offset);
  {
    // The globe lowered by a kilometre: the ground in view, valleys and
    // shores below the ellipsoid too, stays in front of it.
    const double a = 6378137.0 - 1000, c = 6356752.314140356 - 1000;
    // Scaled by the lowered axes, the globe becomes a sphere of radius 1: a point on the equator
    // 6377137 m from the centre lies at exactly 1.
    const vec3 eye = transform.eye - b.centre;
    glUniform3f(glGetUniformLocation(program, "u_eye_local"), float(eye.x), float(eye.y), float(eye.z));
    glUniform3f(glGetUniformLocation(program, "u_origin"), float(b.centre.x / a), float(b.centre.y / a),
                float(b.centre.z / c));
    glUniform3f(glGetUniformLocation(program, "u_globe"), float(1 / a), float(1 / a), float(1 / c));
  }
  const GLint colour = glGetUniformLocation(program, "u_color");
  const GLint frame = glGetUniformLocation(program, "u_frame");
  const GLint marker = glGetUniformLocation(program, "u_marker");
  const GLint size = glGetUniformLocation(program, "u_point_size");
  glBindVertexArray(b.vao);
  glEnable(GL_PROGRAM_POINT_SIZE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Solids first; fills under lines, lines under markers; fills do not hide
  // each other.
  for (const overlay_item::kind_type kind :
       {overlay_item::solid, overlay_item::fill, overlay_item::line, overlay_item::points}) {
    // Fills are still tested against the depth buffer but leave no depth behind, so overlapping
    // fills blend and the lines drawn later are not hidden by them.
    glDepthMask(kind == overlay_item::fill ? GL_FALSE : GL_TRUE);
    for (size_t i = 0; i < m_items.size(); ++i) {
      const entry& e = m_items[i];
      const auto [first, count] = b.ranges[i];
      if (count == 0 || e.item.kind != kind || !(e.item.pane_mask & pane_bit)) continue;
      glUniform4fv(colour, 1, e.item.colour.data());
      glUniform4fv(frame, 1, e.item.frame.data());
      glUniform1f(size, e.item.width);
      glUniform1i(marker, kind == overlay_item::points ? e.item.marker : -2);
      if (kind == overlay_item::fill || kind == overlay_item::solid) {
        glDrawArrays(GL_TRIANGLES, first, count - count % 3);
      } else if (kind == overlay_item::points) {
        glDrawArrays(GL_POINTS, first, count);
      } else {
        // Core contexts may refuse widths above 1; the line is drawn anyway.
        glLineWidth(std::max(1.0f, e.item.width));
        if (glGetError() != GL_NO_ERROR) glLineWidth(1.0f);
        glDrawArrays(GL_LINE_STRIP, first, count);
      }
      vertices += uint64_t(count);
    }
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  m_pane_labels.clear();
  for (const auto& l : b.labels)
    if (l.item->pane_mask & pane_bit) m_pane_labels.push_back(l);
  label_layout as_they_come;
  m_labels.draw(m_pane_labels, transform, depth_offset, layout ? *layout : as_they_come);
  // Gathered over the panes of a frame: a pane whose texts are all done must not clear what an
  // earlier pane left waiting. Only begin_frame resets it.
  m_labels_pending = m_labels_pending || m_labels.pending();
  glDisable(GL_BLEND);
}

}  // namespace Kelo::draw
