// The measuring and cross-section handlers and their commands.
#include "plugins/std/std_measure.h"

#include <memory>
#include <utility>

#include <wx/string.h>

#include "kernel/foundation/text_utils.h"
#include "kernel/xml/handler_manager.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_tool_toggle.h"
#include "platform/ui/cmd_ui.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/graph/cross_section_pane.h"

namespace std_plugin {

using namespace Kelo;
using Info = CKeloMeasureController::Info;

namespace {

// One pair of label colours serves all three handlers, so a change here shows in each of them.
const color_4<float> label_color{0.1f, 0.1f, 0.3f, 1.0f};
const color_4<float> label_back_color{0.2f, 0.6f, 1.0f, 1.0f};
// The cross-section pane's picture in the module's image list.
constexpr int cross_section_image = 13;

// Settings are null before the module's OnCreate; a default record then supplies the style. The
// style is returned by value, so it outlives that temporary record. Cross sections use this style
// too.
shape_line_style distance_style(const CStdModule& m) {
  return m.settings() ? m.settings()->measureDistanceLineStyle : CStdSettings().measureDistanceLineStyle;
}
shape_line_style area_style(const CStdModule& m) {
  return m.settings() ? m.settings()->measureAreaLineStyle : CStdSettings().measureAreaLineStyle;
}

// One function for the whole program, made on first use. While it is empty, OpenPane turns to the
// frame.
std::function<bool(IKeloOutputPane*)>& registrar() {
  static std::function<bool(IKeloOutputPane*)> r;
  return r;
}

// Runs controllers over the Info one after another while they end normally
// (`run` starts one on the handler's fibre); `report` shows what the last
// line measured.
template <class Run, class Report>
void measure_lines(CKeloHandler& h, Info& info, Run run, Report report) {
  // Each round gets a new controller over the same Info. The report runs before the next
  // controller is made, so it still reads the line just finished. The loop has no other end than a
  // run that returns false.
  for (;;) {
    CKeloMeasureController controller(info, true);
    if (!run(controller)) return;
    h.show_information(report());
  }
}

}  // namespace

CKeloString distance_message(double metres) {
  const CKeloString text = format_distance(metres, true);
  return resources().formatString(text::distanceIs, text.GetString());
}

CKeloString area_message(double square_metres, bool uncertain) {
  const CKeloString text = format_area(square_metres, true);
  // The flag only picks another sentence; the figure is formatted the same way in both cases.
  return resources().formatString(uncertain ? text::uncertainAreaIs : text::areaIs, text.GetString());
}

// --- Distance.

CMeasureDistanceHandler::CMeasureDistanceHandler(CStdModule& module)
    : CKeloHandler(module),
      m_info(module, CKeloMeasureController::ShowOnOverview, distance_style(module), label_color, label_back_color,
             false, 2, 0, false, 0.0, -1, 0) {}

CMeasureDistanceHandler::~CMeasureDistanceHandler() = default;

// The guidance is set once and stays for all lines. The distance is computed from m_info only when
// a line has ended, not while it is drawn.
void CMeasureDistanceHandler::handler_main() {
  set_guidance(resources().getString(text::measureDistance));
  measure_lines(*this, m_info, [this](CKeloMeasureController& c) { return start(c); },
                [this] { return distance_message(m_info.calc_distance()); });
}

// --- Area.

CMeasureAreaHandler::CMeasureAreaHandler(CStdModule& module)
    : CKeloHandler(module),
      m_info(module, CKeloMeasureController::ShowOnOverview | CKeloMeasureController::NoTotalLabel,
             area_style(module), label_color, label_back_color, true, 2, 0, false, 0.0, -1, 0) {}

CMeasureAreaHandler::~CMeasureAreaHandler() = default;

void CMeasureAreaHandler::handler_main() {
  set_guidance(resources().getString(text::measureArea));
  measure_lines(*this, m_info, [this](CKeloMeasureController& c) { return start(c); }, [this] {
    bool uncertain = false;
    // calc_area fills the flag as it computes, so it needs a statement of its own. Inside the
    // area_message call the order of evaluating the arguments would not be fixed, and the flag
    // might be read too early.
    const double area = m_info.calc_area(uncertain);
    return area_message(area, uncertain);
  });
}

// --- Cross section.

CCrossSectionHandler::CCrossSectionHandler(CStdModule& module)
    : CKeloHandler(module),
      m_info(module, 0, distance_style(module), label_color, label_back_color, false, 2, 0, false, 0.0, -1, 0) {}

CCrossSectionHandler::~CCrossSectionHandler() = default;

// Unlike the measuring handlers this runs one controller without a loop: one line gives one pane,
// and a cancelled line gives none. The cast holds because the constructor accepts nothing but a
// CStdModule.
void CCrossSectionHandler::handler_main() {
  set_guidance(resources().getString(text::crossSection));
  CKeloMeasureController controller(m_info, true);
  if (start(controller)) OpenPane(static_cast<CStdModule&>(module()), m_info.points);
}

// The unique_ptr owns the pane until it is registered, so each early return also destroys it.
bool CCrossSectionHandler::OpenPane(CStdModule& module, const latlon_line_t& line) {
  auto pane = std::make_unique<CKeloCrossSectionPane>(module, line, nullptr, intrusive_ptr<CKeloPropertyItemImpl>());
  kwin::CImageList images;
  // The whole list is copied, which keeps cross_section_image a valid index into the new one.
  copy_to_icon_list(module.default_image_list(), images);
  const CKeloString caption = resources().getString(text::pageNameCrossSection);
  // Resource strings are UTF-16 while the window wants wchar_t text, whose width depends on the
  // platform; the way through UTF-8 is right for both widths.
  const wxString title = wxString::FromUTF8(to_utf8(caption.GetString()));
  if (!pane->Create(title.wc_str(), images, cross_section_image)) return false;
  CKeloFrameWnd* frame = module.frame();
  // A registrar that is set decides alone, even without a frame. The frame test belongs to the
  // other branch only, since && binds tighter than the conditional.
  const bool registered = registrar() ? registrar()(pane.get()) : frame && frame->RegisterOutputPane(pane.get());
  if (!registered) return false;
  pane.release();  // the frame's from now on
  return true;
}

// Applies to panes opened from now on, in all modules, until it is set again.
void CCrossSectionHandler::SetPaneRegistrar(std::function<bool(IKeloOutputPane*)> r) { registrar() = std::move(r); }

// --- Commands.

void toggle_measure_distance(CStdModule& m) { toggle_handler<CMeasureDistanceHandler>(m); }
// Toggle and update must name the same handler type, or a command would show the state of another
// tool.
void toggle_measure_area(CStdModule& m) { toggle_handler<CMeasureAreaHandler>(m); }
void toggle_cross_section(CStdModule& m) { toggle_handler<CCrossSectionHandler>(m); }
void update_measure_distance(CStdModule& m, kwin::CCmdUI& ui) { update_handler_state<CMeasureDistanceHandler>(m, ui); }
void update_measure_area(CStdModule& m, kwin::CCmdUI& ui) { update_handler_state<CMeasureAreaHandler>(m, ui); }
void update_cross_section(CStdModule& m, kwin::CCmdUI& ui) { update_handler_state<CCrossSectionHandler>(m, ui); }

}  // namespace std_plugin
