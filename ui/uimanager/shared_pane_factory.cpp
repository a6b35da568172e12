/*
 * Makes the legend and overview-map panes, trying the creator set in the process-wide factory
 * first and building the plain class when none is set or it returns null. Creators are read at
 * each call, so setting one later affects only panes made afterwards.
 */
#include "ui/uimanager/shared_pane_factory.h"

#include <wx/window.h>

#include <algorithm>
#include <vector>

#include "platform/ui/window_class.h"
#include "ui/base/control_ids.h"

using namespace kwin;

namespace Kelo {

namespace {

// A child window filling its pane, standing for the pane's control.
template <class Base>
class filler : public Base {
 public:
  bool make(kwin::CWnd& pane, unsigned id) {
    wxWindow* parent = pane.GetWxWindow();
    if (!parent) return false;
    // The parent window owns this child and destroys it along with itself.
    this->Attach(new wxWindow(parent, toolkit_id_of_control(id), wxPoint(0, 0), parent->GetClientSize()));
    return true;
  }
  void fit(const SIZE& size) {
    if (wxWindow* w = this->GetWxWindow()) w->SetSize(0, 0, size.cx, size.cy);
  }
};

}  // namespace

// Constructed on first call, so code running during static initialization can already set a
// creator.
shared_pane_factory& shared_panes() {
  static shared_pane_factory factory;
  return factory;
}

std::unique_ptr<CKeloMultiLegendPane> make_legend_pane(CKeloModule& owner) {
  if (shared_panes().legend_pane)
    if (auto pane = shared_panes().legend_pane(owner)) return pane;
  return std::make_unique<CKeloMultiLegendPane>(owner);
}

std::unique_ptr<CKeloIndexMapPane> make_index_map_pane(CKeloModule& owner) {
  if (shared_panes().index_map_pane)
    if (auto pane = shared_panes().index_map_pane(owner)) return pane;
  return std::make_unique<CKeloIndexMapPane>(owner);
}

}  // namespace Kelo
