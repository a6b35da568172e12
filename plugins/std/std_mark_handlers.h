#pragma once
// The mark tools: a handler that places one new mark in a KML container at
// a picked position, and one that moves a mark's point to a picked
// position. Each runs one point-picking controller and ends.
#include <functional>

#include "kernel/foundation/intrusive_ptr.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/map/point_controller.h"
#include "ui/map/view_controller.h"

namespace Kelo {
class CKeloModule;
}

namespace std_plugin {

// The point settings of both tools: a white marker framed in orange.
Kelo::CKeloPointController::Info MarkPointSettings(Kelo::CKeloModule& module);

class CKmlAddMarkHandler : public Kelo::CKeloHandler {
 public:
  // `add` creates the mark at the picked position (the shape manager's
  // AddMark); it is not called when the pick is cancelled.
  using add_function = std::function<bool(const Kelo::intrusive_ptr<Kelo::KML::Container>&, const Kelo::latlon&)>;
  CKmlAddMarkHandler(Kelo::CKeloModule& module, const Kelo::intrusive_ptr<Kelo::KML::Container>& target,
                     add_function add);
  ~CKmlAddMarkHandler() override;

  const Kelo::intrusive_ptr<Kelo::KML::Container>& target() const { return m_target; }

 protected:
  void handler_main() override;

 private:
  Kelo::CKeloPointController::Info m_info;
  Kelo::intrusive_ptr<Kelo::KML::Container> m_target;
  add_function m_add;
};

class CKmlMoveMarkHandler : public Kelo::CKeloHandler {
 public:
  // `move` puts the mark's point at the picked position.
  using move_function = std::function<void(const Kelo::intrusive_ptr<Kelo::KML::Placemark>&, const Kelo::latlon&)>;
  CKmlMoveMarkHandler(Kelo::CKeloModule& module, const Kelo::intrusive_ptr<Kelo::KML::Placemark>& target,
                      move_function move);
  ~CKmlMoveMarkHandler() override;

  const Kelo::intrusive_ptr<Kelo::KML::Placemark>& target() const { return m_target; }

 protected:
  void handler_main() override;

 private:
  Kelo::CKeloPointController::Info m_info;
  Kelo::intrusive_ptr<Kelo::KML::Placemark> m_target;
  move_function m_move;
};

}  // namespace std_plugin
