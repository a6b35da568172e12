#pragma once
// Kelo::CKeloPropertyCtrl: shows one property item as a two-column table,
// label left and value right, one row per row of the item's map, and runs
// the edit protocol between the values, the item's hooks and its own.
#include <cstdint>

#include "kernel/foundation/intrusive_ptr.h"
#include "platform/ui/window.h"
#include "ui/controls/control_templates.h"
#include "ui/keloview_export.h"
#include "ui/property/property_item.h"

namespace Kelo {

class KELOVIEW_API CKeloPropertyCtrl : public CKeloCtrl_Base<kwin::CWnd> {
 public:
  CKeloPropertyCtrl();
  ~CKeloPropertyCtrl() override;

  const intrusive_ptr<CKeloPropertyItemImpl>& GetCurrentProperty() const { return m_item; }

  // The active row's value rectangle (empty when no row is active).
  kwin::RECT get_item_rect() const;
  // Reports a button click to the item.
  void button_clicked(const CKeloPropertyExchange& px);
  void invalidate(const kwin::RECT* rect, bool erase);

 protected:
  intrusive_ptr<CKeloPropertyItemImpl> m_item;
};

}  // namespace Kelo
