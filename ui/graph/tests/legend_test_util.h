/*
 * Builds small legends in memory and records notifications as text, so that tests need neither
 * files nor a window. The three pattern builders each give a pattern of one kind, legend_of
 * collects patterns into a legend value with an active index, and the recorder is handed to a
 * connector or value as its receiver. Several recorders can share one log, which then shows the
 * order of calls across receivers.
 */
#pragma once
// Shared by the legend tests: small legends of each kind, and a notify
// receiver that records what it is told, in order.
#include <string>
#include <vector>

#include "kernel/data/legend_pattern.h"
#include "ui/graph/legend_connector.h"
#include "ui/graph/legend_setting_dialog.h"
#include "ui/property/property_value_typed.h"

namespace legend_test {

using namespace Kelo;

// Elevation-like colours: "0".."(n-1)*100" with a growing red.
inline legend_pattern_ptr color_pattern(const char16_t* name, int items, int boundary, bool interpolation) {
  legend_pattern_ptr p(new CLegendPatternImpl);
  p->set_name(name);
  p->set_unit(u"m");
  p->set_value_type(legend_value_double);
  p->set_type(KeloLegendType(0));
  p->set_boundary(KeloLegendBoundary(boundary));
  p->set_interpolation(interpolation);
  for (int i = 0; i < items; ++i) {
    // Digits are ASCII, so widening them one by one gives correct UTF-16.
    const std::u16string v = [&] {
      std::string s = std::to_string(i * 100);
      return std::u16string(s.begin(), s.end());
    }();
    // The casts keep colours in a byte by wrapping modulo 256: item 4 has red 240, item 5 has 290
    // and so 34. Patterns with many items are therefore still valid, but their colours no longer
    // rise steadily.
    p->append(v.c_str(), u"", color_4<unsigned char>{(unsigned char)(40 + 50 * i), (unsigned char)(200 - 40 * i), 60, 255},
              KeloLegendValueClass(0));
  }
  return p;
}

inline legend_pattern_ptr line_pattern() {
  legend_pattern_ptr p(new CLegendPatternImpl);
  p->set_name(u"roads");
  p->set_value_type(legend_value_int32);
  p->set_type(KeloLegendType(1));
  p->set_boundary(KeloLegendBoundary(0));
  // A single line style marks a line item; fill items pass a line style for the outline and a fill
  // style.
  p->append(u"1", u"highway", shape_line_style{0, 3, {200, 0, 0, 255}}, KeloLegendValueClass(0));
  p->append(u"2", u"path", shape_line_style{2, 1, {0, 0, 160, 255}}, KeloLegendValueClass(0));
  return p;
}

inline legend_pattern_ptr fill_pattern() {
  legend_pattern_ptr p(new CLegendPatternImpl);
  p->set_name(u"areas");
  p->set_value_type(legend_value_int32);
  p->set_type(KeloLegendType(2));
  p->set_boundary(KeloLegendBoundary(0));
  p->append(u"1", u"forest", shape_line_style{0, 1, {0, 0, 0, 255}}, shape_fill_style{0, 0, {0, 140, 0, 255}},
            KeloLegendValueClass(0));
  p->append(u"2", u"marsh", shape_line_style{0, 1, {0, 0, 0, 255}}, shape_fill_style{2, 4, {0, 0, 200, 255}},
            KeloLegendValueClass(0));
  return p;
}

inline CLegendValue legend_of(std::vector<legend_pattern_ptr> patterns, size_t active = 0) {
  CLegendValue v;
  for (auto& p : patterns) v.patterns().push_back(p);
  // Set last, because the index counts the patterns just added.
  v.set_active(active);
  return v;
}

struct recorder : IKeloPropertyLegendNotify {
  recorder(std::vector<std::string>& log, std::string tag) : log(log), tag(std::move(tag)) {}
  void OnChangeActive(CKeloPropertyLegendValue&) override { log.push_back(tag + ":active"); }
  // Stands in for a client that prepares the dialog: it offers one field and a pattern type, then
  // answers with accept, which a test can set to false to refuse the setting.
  bool OnBeginSetting(CKeloPropertyLegendValue&, CKeloLegendSettingDialog& dialog) override {
    log.push_back(tag + ":begin");
    dialog.set_field_name(legend_value_double, u"elevation");
    dialog.set_pattern_type(1);
    return accept;
  }
  void OnChangeLegend(CKeloPropertyLegendValue&) override { log.push_back(tag + ":legend"); }
  void OnClicked(CKeloPropertyLegendValue&) override { log.push_back(tag + ":clicked"); }
  // Held by reference, so the log must outlive the recorder.
  std::vector<std::string>& log;
  std::string tag;
  bool accept = true;
};

}  // namespace legend_test
