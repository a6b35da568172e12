// The multi-legend control's legends: grouping, showing and hiding, and the
// slide animation.
#include "ui/graph/multi_legend_ctrl.h"

#include <algorithm>
#include <climits>

#include "kernel/foundation/tick_count.h"
#include "ui/property/property_value_typed.h"

namespace Kelo {

bool same_legend_settings(const CKeloLegendConnectorImpl& a, const CKeloLegendConnectorImpl& b) {
  if (a.name() != b.name()) return false;
  // When a value is missing the pointers are compared: two connectors without one match, a mixed
  // pair does not, and no null is dereferenced below.
  if (!a.value() || !b.value()) return a.value() == b.value();
  return (**a.value()).equals(**b.value(), false);
}

namespace {

bool joins(const CKeloMultiLegendCtrl::connector_list& group, const CKeloLegendConnectorImpl& c) {
  return std::all_of(group.begin(), group.end(), [&](const legend_connector_ptr& m) {
    return same_legend_settings(*m, c);
  });
}

int rows_height(const CKeloLegendConnectorImpl& c, int row_height) {
  if (!c.value()) return 0;
  const legend_pattern_ptr p = (**c.value()).active_pattern();
  if (!p) return 0;
  // Multiplied in 64 bits and capped, since a large row count times the row height can exceed an
  // int.
  const long long h = (long long)p->legend_count() * row_height;
  return int(std::min<long long>(h, INT_MAX));
}

}  // namespace

CKeloMultiLegendCtrl::CKeloMultiLegendCtrl() {
  register_class();
  // The tick is cut to 32 bits. on_timer only uses unsigned differences, which stay right across
  // the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
  m_clock = [] { return std::uint32_t(GetTickCount64()); };
}

CKeloMultiLegendCtrl::~CKeloMultiLegendCtrl() = default;

std::u16string CKeloMultiLegendCtrl::class_name() const { return u"KeloMultiLegendCtrl"; }

int CKeloMultiLegendCtrl::full_rows_height(const legend_item& item) const {
  // The first connector stands for the group, as its members have equal settings.
  return item.connectors.empty() ? 0 : rows_height(*item.connectors.front(), m_rowHeight);
}

bool CKeloMultiLegendCtrl::add_legend(CKeloLegendConnectorImpl* c, bool show, bool immediately) {
  if (!c) return false;
  for (legend_item& item : m_items) {
    if (std::any_of(item.connectors.begin(), item.connectors.end(),
                    [&](const legend_connector_ptr& m) { return m.get() == c; })) {
      if (item.state != state_shown) start_animation(item, state_opening);
      return false;
    }
    // A connector that joins a group takes over the group's state; show and immediately only
    // matter for a new item.
    if (joins(item.connectors, *c)) {
      item.connectors.emplace_back(c);
      redraw();
      return true;
    }
  }
  legend_item item;
  item.connectors.emplace_back(c);
  item.state = show ? state_opening : state_hidden;
  if (show && immediately) {
    item.state = state_shown;
    item.height = full_rows_height(item);
  }
  m_items.push_back(std::move(item));
  // An item added as opening has height 0 until this delay runs out and on_timer starts the slide.
  if (GetSafeHwnd()) start_timer(timer_delay, 500);
  redraw();
  return true;
}

void CKeloMultiLegendCtrl::remove_legend(CKeloLegendConnectorImpl* c) {
  // A member of the group whose menu is open is kept, because choose_from_menu still receives that
  // list by reference when the menu closes.
  const bool in_menu = m_menuGroup && std::any_of(m_menuGroup->begin(), m_menuGroup->end(),
                                                  [&](const legend_connector_ptr& m) { return m.get() == c; });
  if (!in_menu) {
    for (auto it = m_items.begin(); it != m_items.end();) {
      it->connectors.remove_if([&](const legend_connector_ptr& m) { return m.get() == c; });
      if (it->connectors.empty()) {
        // The hover mark is the address of this list, so it has to go before the item is erased.
        if (m_hover.item == &it->connectors) m_hover = {};
        it = m_items.erase(it);
      } else {
        ++it;
      }
    }
  }
  redraw();
}

bool CKeloMultiLegendCtrl::show_legend(CKeloLegendConnectorImpl* c, bool show) {
  legend_item* item = item_of(c);
  if (!item) return false;
  if (show && item->state != state_shown) start_animation(*item, state_opening);
  if (!show && item->state != state_hidden) start_animation(*item, state_closing);
  return true;
}

void CKeloMultiLegendCtrl::refresh_item(CKeloLegendConnectorImpl* c) {
  // Changed settings may split or merge groups. The item is looked up afterwards because regroup
  // replaces every list node.
  regroup();
  legend_item* item = item_of(c);
  if (!item) return;
  if (item->state == state_shown) item->height = rows_height(*c, m_rowHeight);
  redraw();
}

// Rebuilds the groups in their old order. With {A, B} and {C}, a B that now equals C gives {A} and
// {B, C}; the new second group takes state and height from B's old item, as the first to arrive.
void CKeloMultiLegendCtrl::regroup() {
  std::list<legend_item> regrouped;
  for (const legend_item& old : m_items) {
    for (const legend_connector_ptr& c : old.connectors) {
      auto it = std::find_if(regrouped.begin(), regrouped.end(),
                             [&](const legend_item& n) { return joins(n.connectors, *c); });
      if (it != regrouped.end()) {
        it->connectors.push_back(c);
        continue;
      }
      legend_item fresh;
      fresh.connectors.push_back(c);
      fresh.state = old.state;
      fresh.height = old.height;
      regrouped.push_back(std::move(fresh));
    }
  }
  // The hover and menu marks point into the old list.
  m_hover = {};
  m_items.swap(regrouped);
}

CKeloMultiLegendCtrl::legend_item* CKeloMultiLegendCtrl::item_of(const CKeloLegendConnectorImpl* c) {
  for (legend_item& item : m_items)
    for (const legend_connector_ptr& m : item.connectors)
      if (m.get() == c) return &item;
  return nullptr;
}

CKeloMultiLegendCtrl::legend_item* CKeloMultiLegendCtrl::item_of_list(const connector_list* list) {
  // Matches by address, not by content. List nodes do not move, so such a pointer holds until its
  // item is erased or regroup runs.
  for (legend_item& item : m_items)
    if (&item.connectors == list) return &item;
  return nullptr;
}

void CKeloMultiLegendCtrl::start_animation(legend_item& item, int state) {
  item.state = state;
  // The height is left alone, so a slide reversed halfway continues from where it is. Step 0 makes
  // the next tick record a new start time.
  item.step = 0;
  if (GetSafeHwnd()) start_timer(timer_animation, 1);
  m_animating = true;
}

bool CKeloMultiLegendCtrl::on_timer(std::uint64_t id) {
  if (id == timer_delay) {
    if (GetSafeHwnd()) stop_timer(timer_delay);
    if (!m_animating) {
      if (GetSafeHwnd()) start_timer(timer_animation, 1);
      m_animating = true;
    }
    return true;
  }
  if (id != timer_animation) return false;
  bool goes_on = false;
  for (legend_item& item : m_items) {
    if (item.state != state_opening && item.state != state_closing) continue;
    const std::uint32_t now = m_clock();
    if (item.step == 0) item.start = now;
    const int k = ++item.step;
    // A slide ends after 32 ticks or once more than 500 ms have passed, so slow timers cannot
    // stretch it.
    const bool done = k >= 32 || now - item.start > 500;
    if (item.state == state_closing) {
      item.height -= int(item.height * k * 0.03125);
      if (done) item.height = 0, item.step = 0, item.state = state_hidden;
    } else {
      const int full = full_rows_height(item);
      // Each tick covers k/32 of the distance still left: towards 340, the first adds 10 and the
      // second 20. Fractions are dropped, so the last tick sets the exact height.
      item.height += int((full - item.height) * k * 0.03125);
      if (done) item.height = full, item.step = 0, item.state = state_shown;
    }
    goes_on = goes_on || !done;
  }
  // One timer drives all items, so it stops only when a tick leaves none of them moving.
  if (!goes_on) {
    if (GetSafeHwnd()) stop_timer(timer_animation);
    m_animating = false;
  }
  redraw();
  return true;
}

void CKeloMultiLegendCtrl::choose_from_menu(connector_list& group, unsigned id) {
  legend_item* item = item_of_list(&group);
  // The item is tested first: if the list was rebuilt while the menu was open, no address matches
  // and the group is not read.
  if (item && !group.empty()) {
    CKeloLegendConnectorImpl& first = *group.front();
    CKeloPropertyLegendValue* value = first.value();
    if (id == setting_menu_id) {
      if (!first.is_disable_setting()) {
        // Held: the dialog's receivers may remove legends meanwhile.
        connector_list members = group;
        first.setting(&members);
      }
    } else if (value && id >= 1 && id - 1 != (**value).get_active() && id - 1 < (**value).patterns().size()) {
      // Every member with a value is switched and notified, not just the first one that is drawn.
      // The first comes first in the loop, so the height already fits the new pattern.
      for (const legend_connector_ptr& c : group) {
        if (!c->value()) continue;
        (**c->value()).set_active(id - 1);
        if (item->state == state_shown) item->height = full_rows_height(*item);
        c->notify_change_active();
      }
      redraw();
    }
  }
  // Cleared on every path, also when nothing was chosen; otherwise remove_legend would go on
  // keeping this group's members.
  m_menuGroup = nullptr;
}

}  // namespace Kelo
