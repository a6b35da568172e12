#pragma once
// The layout of the plug-in's list pages: the one control "list" fills the
// page and follows it in both directions.
#include "plugins/std/std_resource_ids.h"
#include "ui/controls/layout_mgr.h"

namespace std_plugin {

// base: the dialog base's layout (the same for every page).
inline const Kelo::CKeloLayoutMgr::LayoutInfo& list_page_layout(const Kelo::CKeloLayoutMgr::LayoutInfo& base) {
  static const Kelo::CKeloLayoutMgr::LayoutData rows[] = {
      {control::list, Kelo::LAYOUT_HSTRETCH | Kelo::LAYOUT_VSTRETCH},
      {Kelo::CKeloLayoutMgr::END_ID, 0},
  };
  static const Kelo::CKeloLayoutMgr::LayoutInfo info = {rows, &base};
  return info;
}

}  // namespace std_plugin
