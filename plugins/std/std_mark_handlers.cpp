/*
 * Runs the two point-picking tools of the map. Each handler keeps its target, a callback and the
 * point settings; handler_main shows the guidance, runs one controller on those settings and hands
 * the target and picked location to the callback, which makes the actual change to the document.
 */
#include "plugins/std/std_mark_handlers.h"

#include <utility>

#include "plugins/std/std_commands.h"
#include "ui/framework/module.h"

namespace std_plugin {

using namespace Kelo;

CKeloPointController::Info MarkPointSettings(CKeloModule& module) {
  return CKeloPointController::Info(module, shape_marker_style{6, 8, {255, 255, 255, 255}, {255, 128, 0, 255}}, true,
                                    false, nullptr, false);
}

CKmlAddMarkHandler::CKmlAddMarkHandler(CKeloModule& module, const intrusive_ptr<KML::Container>& target,
                                       add_function add)
    : CKeloHandler(module), m_info(MarkPointSettings(module)), m_target(target), m_add(std::move(add)) {}

CKmlAddMarkHandler::~CKmlAddMarkHandler() = default;

void CKmlAddMarkHandler::handler_main() {
  set_guidance(cmd::id(cmd::kmlAddMark));
  CKeloPointController controller(m_info);
  // The location is read only after start has succeeded, and an empty callback is passed over
  // because calling it would throw. The callback's bool answer is not used.
  if (start(controller) && m_add) m_add(m_target, m_info.location);
}

CKmlMoveMarkHandler::CKmlMoveMarkHandler(CKeloModule& module, const intrusive_ptr<KML::Placemark>& target,
                                         move_function move)
    : CKeloHandler(module), m_info(MarkPointSettings(module)), m_target(target), m_move(std::move(move)) {}

CKmlMoveMarkHandler::~CKmlMoveMarkHandler() = default;

void CKmlMoveMarkHandler::handler_main() {
  set_guidance(cmd::id(cmd::kmlMoveMark));
  CKeloPointController controller(m_info);
  if (start(controller) && m_move) m_move(m_target, m_info.location);
}

}  // namespace std_plugin
