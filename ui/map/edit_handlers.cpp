/*
 * Implements the concrete edit handlers as thin shells around map controllers. A constructor packs
 * the starting values into a controller description, provided the item yields a module;
 * handler_main then builds the controller on that description, runs it and reads the result back
 * out of the same description. The description therefore has to outlive the controller, which is
 * why it is a member and the controller a local. The polyline constructors only forward to their
 * shared template, which has its own handler_main.
 */
#include "ui/map/edit_handlers.h"

namespace Kelo {

IKeloItemEditHandler::~IKeloItemEditHandler() = default;
IKeloEditLocationListener::~IKeloEditLocationListener() = default;
IKeloMeasureListener::~IKeloMeasureListener() = default;
IKeloEditPolyLineListener::~IKeloEditPolyLineListener() = default;
IKeloEditPolyLine3dListener::~IKeloEditPolyLine3dListener() = default;
IKeloEditGlsPolyLine3dListener::~IKeloEditGlsPolyLine3dListener() = default;
IKeloLineSegListener::~IKeloLineSegListener() = default;
IKeloEditRectangleListener::~IKeloEditRectangleListener() = default;

// Works by identity: the active handler is cast to the item-edit interface and its item's address
// compared with this one. Nothing happens when the item has no module, the module has no handler
// manager, no handler is active, or the active handler is of another kind or edits another item.
void interrupt_item_edit(CKeloProjectItemImpl& item) {
  CKeloModule* module = item.Module();
  CKeloHandlerMgr* mgr = module ? module_handler_mgr(*module) : nullptr;
  if (!mgr) return;
  const auto* edit = dynamic_cast<IKeloItemEditHandler*>(mgr->active_handler());
  if (edit && edit->EditedItem() == &item) mgr->terminate_handler();
}

// ---- location

CKeloEditLocationHandler::CKeloEditLocationHandler(CKeloProjectItemImpl* edited, IKeloEditLocationListener* to,
                                                   void* value, const CKeloString& text,
                                                   const shape_marker_style& style, bool finish_on_click, bool drag,
                                                   const latlon* initial)
    : CKeloEditHandlerT(edited, to, value, text) {
  // The base constructor has already taken the module from the item. Without one the description
  // stays empty, and handler_main uses that as its signal to return at once.
  if (CKeloModule* m = module_ptr()) m_info.emplace(*m, style, finish_on_click, drag, initial, false);
}

// The controller leaves the chosen position in the description's location, so the listener reads
// it from there once start reports acceptance. A null listener is allowed: the edit runs and its
// result is dropped.
void CKeloEditLocationHandler::handler_main() {
  if (!m_info) return;
  set_guidance(caption);
  CKeloPointController controller(*m_info);
  if (start(controller) && listener) listener->OnLocationEdited(item.get(), param, m_info->location);
}

// ---- measure

CKeloMeasureHandler::CKeloMeasureHandler(CKeloProjectItemImpl* edited, IKeloMeasureListener* to, void* value,
                                         const CKeloString& text, int flags, const shape_line_style& style,
                                         const color_4<float>& label_color, const color_4<float>& label_back_color,
                                         bool closed, std::uint64_t min_count, std::uint64_t max_count, bool extrude,
                                         double extrude_height, int pane_mask, unsigned utm_zone)
    : CKeloEditHandlerT(edited, to, value, text) {
  if (CKeloModule* m = module_ptr())
    m_info.emplace(*m, flags, style, label_color, label_back_color, closed, min_count, max_count, extrude,
                   extrude_height, pane_mask, utm_zone);
}

// Starts from an existing line instead of an empty one. The visibility object is cloned, so the
// handler owns its copy and does not depend on the lifetime of the caller's.
CKeloMeasureHandler::CKeloMeasureHandler(CKeloProjectItemImpl* edited, IKeloMeasureListener* to, void* value,
                                         const CKeloString& text, int flags, const latlon_line_t& initial,
                                         const glsVisibilityObject& visibility, const shape_line_style& style,
                                         const color_4<float>& label_color, const color_4<float>& label_back_color,
                                         bool closed, std::uint64_t min_count, std::uint64_t max_count, bool extrude,
                                         double extrude_height, int pane_mask, unsigned utm_zone)
    : CKeloEditHandlerT(edited, to, value, text), m_visibility(visibility.clone()) {
  if (CKeloModule* m = module_ptr())
    m_info.emplace(*m, flags, initial, style, label_color, label_back_color, closed, min_count, max_count, extrude,
                   extrude_height, pane_mask, utm_zone);
}

void CKeloMeasureHandler::handler_main() {
  if (!m_info) return;
  set_guidance(caption);
  // Declared outside the block so that the outcome survives it. The listener must be called after
  // the block, when the controller is gone and the item's visibility has been put back; a listener
  // that changes or redraws the item would otherwise do so while it is still hidden.
  bool accepted = false;
  {
    // Declared before the controller and so destroyed after it: the item's own drawing returns
    // once the controller has finished with its shapes. The pointer is null when the handler was
    // made without an initial line.
    glsSaveVisible hidden(m_visibility.get());
    CKeloMeasureController controller(*m_info, true);
    accepted = start(controller);
  }
  if (accepted && listener) listener->OnMeasured(item.get(), param, m_info->points);
}

// ---- polylines

CKeloEditPolyLineHandler::CKeloEditPolyLineHandler(CKeloProjectItemImpl* edited, IKeloEditPolyLineListener* to,
                                                   void* value, const CKeloString& text, const latlon_line_t& line,
                                                   const glsVisibilityObject& visibility,
                                                   CKeloEditPolyLineController::EditMode mode, unsigned long flags,
                                                   const shape_line_style& style, const color_4<float>& color1,
                                                   const color_4<float>& color2, bool closed, double floating_ratio,
                                                   int undo_limit)
    : CKeloPolyLineEditHandlerT(edited, to, value, text, line, visibility, mode, flags, style, color1, color2, closed,
                                floating_ratio, undo_limit) {}

// The altitude comes last in the base call although it precedes the ratio here: the template takes
// the adapter's extra arguments as a trailing pack and passes them on right after the points,
// ahead of the undo limit and flags.
CKeloEditPolyLine3dHandler::CKeloEditPolyLine3dHandler(
    CKeloProjectItemImpl* edited, IKeloEditPolyLine3dListener* to, void* value, const CKeloString& text,
    const latlonalt_line_t& line, const glsVisibilityObject& visibility, CKeloEditPolyLineController::EditMode mode,
    unsigned long flags, const shape_line_style& style, const color_4<float>& color1, const color_4<float>& color2,
    bool closed, double altitude, double floating_ratio, int undo_limit)
    : CKeloPolyLineEditHandlerT(edited, to, value, text, line, visibility, mode, flags, style, color1, color2, closed,
                                floating_ratio, undo_limit, altitude) {}

// Two trailing values reach the adapter here, in this order, so its construction becomes points,
// value1, value2, undo_limit, flags. Swapping them would still compile, since both are doubles.
CKeloEditGlsPolyLine3dHandler::CKeloEditGlsPolyLine3dHandler(
    CKeloProjectItemImpl* edited, IKeloEditGlsPolyLine3dListener* to, void* value, const CKeloString& text,
    const std::vector<gls_latlon_alt>& line, const glsVisibilityObject& visibility,
    CKeloEditPolyLineController::EditMode mode, unsigned long flags, const shape_line_style& style,
    const color_4<float>& color1, const color_4<float>& color2, bool closed, double value1, double value2,
    double floating_ratio, int undo_limit)
    : CKeloPolyLineEditHandlerT(edited, to, value, text, line, visibility, mode, flags, style, color1, color2, closed,
                                floating_ratio, undo_limit, value1, value2) {}

// ---- line segment

CKeloLineSegHandler::CKeloLineSegHandler(CKeloProjectItemImpl* edited, IKeloLineSegListener* to, void* value,
                                         const CKeloString& text, const shape_line_style& style,
                                         const CKeloLineSegController::PointInfo& start,
                                         const CKeloLineSegController::PointInfo& end,
                                         CKeloLineSegController::IValidator* validator)
    : CKeloEditHandlerT(edited, to, value, text) {
  // Both ends and the validator go into the description. The validator is a raw pointer which the
  // handler neither copies nor deletes.
  if (CKeloModule* m = module_ptr()) m_info.emplace(*m, style, start, end, validator, -1);
}

// The two ends come back in the description's points array, index 0 for the start and 1 for the
// end, the order in which the listener expects them.
void CKeloLineSegHandler::handler_main() {
  if (!m_info) return;
  set_guidance(caption);
  CKeloLineSegController controller(*m_info);
  if (start(controller) && listener) listener->OnLineSegEdited(item.get(), param, m_info->points[0], m_info->points[1]);
}

// ---- rectangle

CKeloEditRectangleHandler::CKeloEditRectangleHandler(CKeloProjectItemImpl* edited, IKeloEditRectangleListener* to,
                                                     void* value, const CKeloString& text,
                                                     const latlon_line_t& outline,
                                                     const glsVisibilityObject& visibility, int flags,
                                                     const shape_line_style& style, int pane_mask, unsigned zone)
    : CKeloEditHandlerT(edited, to, value, text), m_visibility(visibility.clone()) {
  // Even without a module the visibility clone has been made; it then goes unused, because
  // handler_main returns before hiding anything.
  if (CKeloModule* m = module_ptr()) m_info.emplace(*m, flags, outline, style, pane_mask, zone);
}

void CKeloEditRectangleHandler::handler_main() {
  if (!m_info) return;
  set_guidance(caption);
  // As with measuring, the flag is kept outside the block so that the listener runs after the
  // controller is destroyed and the visibility restored.
  bool accepted = false;
  {
    glsSaveVisible hidden(m_visibility.get());
    // The controller reads the outline into its plane when constructed.
    CKeloEditRectangleController controller(*m_info);
    accepted = start(controller);
  }
  // The outline passed on is the one inside the description, not the caller's original, which the
  // constructor received by const reference.
  if (accepted && listener) listener->OnRectangleEdited(item.get(), param, m_info->outline);
}

}  // namespace Kelo
