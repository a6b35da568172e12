#pragma once
// Shared by the graph tests: the pinned test fonts, local time in UTC, a
// container with a counting owner, and a chart surface.
#include <cstdlib>
#include <optional>
#include <string>

#include "kernel/foundation/systime.h"
#include "kernel/foundation/tests/scoped_env.h"
#include "platform/ui/canvas.h"
#include "ui/graph/graph_container.h"

namespace graph_test {

// Text measures and renders the same on every machine with these fonts.
inline bool pin_fonts() {
  static const bool done = [] {
    setenv("FONTCONFIG_FILE", (std::string(KELO_TEST_DATA_DIR) + "/../../../tests/fontconfig/fonts.conf").c_str(), 1);
    return true;
  }();
  return done;
}

// Local time is UTC while the object lives; the caller's zone comes back
// however the case ends.
class utc_zone {
 public:
  utc_zone() { Kelo::systime::reset_timezone(); }
  ~utc_zone() {
    m_tz.reset();
    Kelo::systime::reset_timezone();
  }

 private:
  std::optional<kelo_test::scoped_env> m_tz{std::in_place, "TZ", "UTC"};
};

inline const std::string golden_dir() { return std::string(KELO_TEST_DATA_DIR) + "/golden"; }

struct counting_owner : Kelo::graph_container_events {
  int redraws = 0;
  int selected = 0;
  int tooltips = 0;
  ::CKeloString extra;
  void invalidate_and_update() override { ++redraws; }
  void OnSelectedChanged(Kelo::gobject_graph&) override { ++selected; }
  void OnDisplayToolTip(Kelo::graph_tooltip_info& info) override {
    ++tooltips;
    if (!extra.IsEmpty()) {
      info.extra_title = u"note";
      info.extra_value = extra;
    }
  }
};

}  // namespace graph_test
