/*
 * Creates the legend and index map panes for a module through replaceable functions. Each make
 * function first tries the hook in the one shared_panes() object and falls back to a built-in pane
 * when the hook is unset or returns null. The fallback legend pane keeps track of its connectors
 * but fills its area with a bare child window.
 */
#include "ui/framework/shared_pane_factory.h"

#include <wx/window.h>

#include <algorithm>
#include <vector>

#include "platform/ui/window_class.h"
#include "ui/framework/control_ids.h"

using namespace kwin;

namespace Kelo {

namespace {

// A child window filling its pane, standing for the pane's control.
template <class Base>
class filler : public Base {
 public:
  // Needs the pane's own window to exist already. The new window is a child of it, so wxWidgets
  // deletes it along with the parent.
  bool make(kwin::CWnd& pane, unsigned id) {
    wxWindow* parent = pane.GetWxWindow();
    if (!parent) return false;
    this->Attach(new wxWindow(parent, toolkit_id_of_control(id), wxPoint(0, 0), parent->GetClientSize()));
    return true;
  }
  void fit(const SIZE& size) {
    if (wxWindow* w = this->GetWxWindow()) w->SetSize(0, 0, size.cx, size.cy);
  }
};

// The legends are only counted; nothing is drawn.
class empty_legend_pane : public CKeloMultiLegendPane {
 public:
  explicit empty_legend_pane(CKeloModule& owner) : CKeloMultiLegendPane(owner) {}
  CKeloString pane_caption() const override { return u"Legend"; }
  kwin::CWnd& legend_ctrl() override { return m_ctrl; }
  bool AddLegend(CKeloLegendConnectorImpl* connector, bool, bool) override {
    // Null and repeated connectors are refused, which keeps GetLegendCount() a count of distinct
    // connectors.
    if (!connector || std::find(m_legends.begin(), m_legends.end(), connector) != m_legends.end()) return false;
    m_legends.emplace_back(connector);
    return true;
  }
  bool RemoveLegend(CKeloLegendConnectorImpl* connector) override {
    const auto it = std::find(m_legends.begin(), m_legends.end(), connector);
    if (it == m_legends.end()) return false;
    m_legends.erase(it);
    return true;
  }
  bool ShowLegend(CKeloLegendConnectorImpl* connector, bool) override {
    // There is nothing to show, so the result only tells whether the connector was added.
    return std::find(m_legends.begin(), m_legends.end(), connector) != m_legends.end();
  }
  int GetLegendCount() const override { return static_cast<int>(m_legends.size()); }
  PaneLayoutInfo LayoutInfo() override { return 1; }

 protected:
  bool OnCreate() override { return m_ctrl.make(*this, legend_ctrl_id()); }
  void OnSize(const SIZE& size) override { m_ctrl.fit(size); }

 private:
  filler<kwin::CWnd> m_ctrl;
  std::vector<legend_source> m_legends;
};

}  // namespace

shared_pane_factory& shared_panes() {
  // Built on the first call, so a hook can be set even while other static objects are still being
  // initialised.
  static shared_pane_factory factory;
  return factory;
}

std::unique_ptr<CKeloMultiLegendPane> make_legend_pane(CKeloModule& owner) {
  if (shared_panes().legend_pane)
    if (auto pane = shared_panes().legend_pane(owner)) return pane;
  return std::make_unique<empty_legend_pane>(owner);
}

std::unique_ptr<CKeloIndexMapPane> make_index_map_pane(CKeloModule& owner) {
  if (shared_panes().index_map_pane)
    if (auto pane = shared_panes().index_map_pane(owner)) return pane;
  return std::make_unique<CKeloIndexMapPane>(owner);
}

}  // namespace Kelo
