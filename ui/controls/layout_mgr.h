#pragma once
// Kelo::CKeloLayoutMgr: moves and resizes a dialog's children when its
// client area changes size, following a static table per window class that
// says how each control's edges follow the change. Tables chain to the table
// of the base class.
#include <cstdint>
#include <map>

#include "platform/ui/win_types.h"
#include "ui/controls/layout_host.h"
#include "ui/keloview_export.h"

namespace Kelo {

enum : std::uint32_t {
  LAYOUT_HCENTER = 0,
  LAYOUT_LEFT = 1,
  LAYOUT_RIGHT = 2,
  LAYOUT_HSTRETCH = 3,
  LAYOUT_VCENTER = 0,
  LAYOUT_TOP = 4,
  LAYOUT_BOTTOM = 8,
  LAYOUT_VSTRETCH = 12,
  LAYOUT_NOREDRAW = 16,
};

class KELOVIEW_API CKeloLayoutMgr {
 public:
  static constexpr std::uint32_t DEFAULT_ID = 0x7FFFFFFE;
  static constexpr std::uint32_t END_ID = 0x7FFFFFFF;

  struct LayoutData {
    std::uint32_t id;
    std::uint32_t flags;
  };
  struct LayoutInfo {
    const LayoutData* data;
    const LayoutInfo* base;
  };

  explicit CKeloLayoutMgr(bool enabled = false) : m_enabled(enabled) {}
  CKeloLayoutMgr(const CKeloLayoutMgr&) = default;
  CKeloLayoutMgr(CKeloLayoutMgr&&) = default;
  CKeloLayoutMgr& operator=(const CKeloLayoutMgr&) = default;
  CKeloLayoutMgr& operator=(CKeloLayoutMgr&&) = default;
  ~CKeloLayoutMgr() = default;

  bool IsLayoutEnabled() const { return m_enabled; }
  bool IsInitialized() const { return m_initialized; }
  void UnInitialize() { m_initialized = false; }
  void ExcludeSize(const kwin::SIZE& size) { m_excludeSize = size; }
  kwin::SIZE ReferenceSize() const { return m_size; }
  kwin::SIZE MinTrackSize() const { return m_minTrackSize; }

  void OnInitDialog(ILayoutHost& wnd);
  void OnSize(ILayoutHost& wnd, const LayoutInfo& info);
  void OnGetMinMaxInfo(ILayoutHost& wnd, kwin::MINMAXINFO* mmi) const;
  void MoveLayout(ILayoutHost& wnd, const LayoutInfo& info, const kwin::SIZE& offset);

  // The first row of id in the table chain; null when none.
  static const LayoutData* findLayoutData(const LayoutInfo& info, std::uint32_t id);

 private:
  int Layout(ILayoutHost& wnd, const LayoutInfo& info, const kwin::SIZE& size);
  static void Stretch(std::map<kwin::HWND, int>& collapsed, kwin::HWND hwnd, int low, int& high, int delta);

  std::map<kwin::HWND, int> m_collapsedBottoms;
  std::map<kwin::HWND, int> m_collapsedRights;
  kwin::SIZE m_size;
  kwin::SIZE m_minTrackSize;
  int m_centerAccum[2] = {0, 0};
  kwin::SIZE m_excludeSize;
  bool m_enabled = false;
  bool m_initialized = false;
};

}  // namespace Kelo
