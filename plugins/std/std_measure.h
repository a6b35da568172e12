#pragma once
// The std plug-in's map handlers for measuring and cross sections. Each one
// runs the UI library's measuring controller over its own Info: the two
// measuring handlers report a length or an area after every drawn line and
// start over until the user cancels; the cross-section handler opens one
// terrain cross-section pane along the line it gets.
#include <functional>

#include "ui/map/measure_controller.h"
#include "ui/map/view_controller.h"

namespace Kelo {
class IKeloOutputPane;
}
namespace kwin {
class CCmdUI;
}

namespace std_plugin {

class CStdModule;

class CMeasureDistanceHandler : public Kelo::CKeloHandler {
 public:
  explicit CMeasureDistanceHandler(CStdModule& module);
  ~CMeasureDistanceHandler() override;
  const Kelo::CKeloMeasureController::Info& info() const { return m_info; }

 protected:
  void handler_main() override;

 private:
  Kelo::CKeloMeasureController::Info m_info;
};

class CMeasureAreaHandler : public Kelo::CKeloHandler {
 public:
  explicit CMeasureAreaHandler(CStdModule& module);
  ~CMeasureAreaHandler() override;
  const Kelo::CKeloMeasureController::Info& info() const { return m_info; }

 protected:
  void handler_main() override;

 private:
  Kelo::CKeloMeasureController::Info m_info;
};

class CCrossSectionHandler : public Kelo::CKeloHandler {
 public:
  explicit CCrossSectionHandler(CStdModule& module);
  ~CCrossSectionHandler() override;
  const Kelo::CKeloMeasureController::Info& info() const { return m_info; }

  // Opens the pane along the line; false (and no pane left behind) when its
  // window cannot be made or the frame does not take it.
  static bool OpenPane(CStdModule& module, const Kelo::latlon_line_t& line);
  // Stands in for the frame's output-pane registration (tests); an empty
  // function restores the frame's.
  static void SetPaneRegistrar(std::function<bool(Kelo::IKeloOutputPane*)> registrar);

 protected:
  void handler_main() override;

 private:
  Kelo::CKeloMeasureController::Info m_info;
};

// The message shown after a measured line or polygon.
CKeloString distance_message(double metres);
CKeloString area_message(double square_metres, bool uncertain);

// The commands: a second click on the running handler's command ends it;
// otherwise a new handler goes to the handler manager, whose rules decide
// about the one running. The state: checked while that handler runs,
// enabled while the running handler can be ended.
void toggle_measure_distance(CStdModule& module);
void toggle_measure_area(CStdModule& module);
void toggle_cross_section(CStdModule& module);
void update_measure_distance(CStdModule& module, kwin::CCmdUI& ui);
void update_measure_area(CStdModule& module, kwin::CCmdUI& ui);
void update_cross_section(CStdModule& module, kwin::CCmdUI& ui);

}  // namespace std_plugin
