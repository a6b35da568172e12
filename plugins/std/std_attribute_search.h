#pragma once
// The attribute search: a map mode in which a click on a KML object opens
// its balloon. The handler runs one controller after another until the user
// cancels; the documents are reached through the UI manager's traversal.
#include <cstdint>
#include <set>

#include "kernel/foundation/intrusive_ptr.h"
#include "ui/map/view_controller.h"

namespace kwin {
class CCmdUI;
}
namespace Kelo::KML {
class Kml;
}

namespace std_plugin {

class CStdModule;

// What the view's pick reported; kind 4 is an object of the view's own.
struct attribute_pick {
  std::int32_t kind = 0;
};

class CSearchAttributeHandler : public Kelo::CKeloHandler {
 public:
  explicit CSearchAttributeHandler(CStdModule& module);
  ~CSearchAttributeHandler() override;
  CStdModule& std_module() const { return m_module; }
  attribute_pick& pick() { return m_pick; }

 protected:
  void handler_main() override;

 private:
  CStdModule& m_module;
  attribute_pick m_pick;
};

class CSearchAttributeController : public Kelo::CKeloController {
 public:
  explicit CSearchAttributeController(CSearchAttributeHandler& handler);
  ~CSearchAttributeController() override;

  // The first document (in traversal order) with a drawable at the view
  // point; the hit drawables are added to the set. Null when none.
  Kelo::intrusive_ptr<Kelo::KML::Kml> hittest_KmlObjs(Kelo::point2i point, std::set<const void*>& hits) const;

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, Kelo::point2i point) override;
  bool OnSetCursor(Kelo::view_window* window, std::uint32_t hit, std::uint32_t message) override;
  void OnUpdateEffect(Kelo::point2i cursor) override;

 private:
  CSearchAttributeHandler& m_handler;
};

void toggle_search_attribute(CStdModule& module);
void update_search_attribute(CStdModule& module, kwin::CCmdUI& ui);

}  // namespace std_plugin
