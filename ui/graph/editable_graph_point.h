#pragma once
// The pieces an editable x-y curve is made of: shared points, the selection
// and hit records that refer to them, axis labels and the read-only extra
// curves drawn beneath the edited one.
#include <list>
#include <set>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/plane_vector.h"
#include "kernel/foundation/value_types.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/keloview_export.h"

namespace Kelo {

// One point of a curve. Owners may derive from it to carry extra data.
class KELOVIEW_API CKeloEditableGraphPointImpl : public reference_counter_impl<CKeloEditableGraphPointImpl> {
 public:
  CKeloEditableGraphPointImpl() = default;
  explicit CKeloEditableGraphPointImpl(const point_2<double>& p) : m_point(p) {}
  // The copy starts with its own count of zero.
  CKeloEditableGraphPointImpl(const CKeloEditableGraphPointImpl& o)
      : reference_counter_impl(), m_point(o.m_point), m_work_flag(o.m_work_flag) {}
  virtual ~CKeloEditableGraphPointImpl();

  virtual const point_2<double>& point() const { return m_point; }
  virtual void set_point(const point_2<double>& p) { m_point = p; }

  void set_work_flag(bool f) { m_work_flag = f; }
  bool get_work_flag() const { return m_work_flag; }

 private:
  point_2<double> m_point{0, 0};
  bool m_work_flag = false;
};

using editable_graph_point = intrusive_ptr<CKeloEditableGraphPointImpl>;
using editable_graph_points = std::list<editable_graph_point>;

// A selected point (second null) or a selected segment (start, end).
struct KELOVIEW_API KeloEditableGraphSelectInfo {
  editable_graph_point first, second;
  KeloEditableGraphSelectInfo() = default;
  KeloEditableGraphSelectInfo(const editable_graph_point& a, const editable_graph_point& b) : first(a), second(b) {}
};

// Orders selection records by the address of their first point only, so a
// point is selected at most once.
struct KeloLessEditableGraphSelectInfo {
  bool operator()(const KeloEditableGraphSelectInfo& a, const KeloEditableGraphSelectInfo& b) const {
    return std::less<const CKeloEditableGraphPointImpl*>()(a.first.get(), b.first.get());
  }
};

using editable_graph_selection = std::set<KeloEditableGraphSelectInfo, KeloLessEditableGraphSelectInfo>;

// What lies under the mouse.
struct KELOVIEW_API KeloEditableGraphHittestInfo {
  enum : int { nothing = 0, point = 1, segment = 2, selected_point = 3, selected_segment = 4 };
  int kind = nothing;
  editable_graph_point first, second;
  void Clear() {
    kind = nothing;
    first = nullptr;
    second = nullptr;
  }
};

struct KELOVIEW_API KeloEditableGraphAxisLabel {
  CKeloString name, unit, text;
  // The display text is "name(unit)", or the name alone without a unit.
  void Init(const CKeloString& name, const CKeloString& unit);
};

// A read-only curve drawn under the edited one.
class KELOVIEW_API CKeloEditableGraphExtGraphData {
 public:
  // With the step flag set the points become a staircase: each point is
  // followed by the corner at the next point's x, and the last point is
  // dropped; fewer than two points give nothing.
  void set_points(const std::vector<point_2<double>>& points);

  std::vector<point_2<double>> m_points;
  shape_line_style m_line_style{0, 1, {0, 0, 0, 255}};
  int m_step = 0;
  bool m_values = false;
  CKeloString m_name;
};

struct KeloEditableGraphVerticalLine {
  double x = 0;
  shape_line_style style{0, 1, {0, 0, 0, 255}};
};

struct KeloEditableGraphTextBox {
  point_2<double> position{0, 0};
  CKeloString text;
  std::uint32_t background = 0;
};

}  // namespace Kelo
