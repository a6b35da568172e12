#pragma once
// Picking what is drawn on the 3-D view:
// - CKeloSelectController: one click picks a drawn primitive through the
//   view's hit test and writes it into the caller's record;
// - CKeloSelectObjectController: hover and click selection of objects that
//   the caller's SelectInfo decides about (hit test, highlight, cursor,
//   guidance, and what a click, Enter or a take-back means).
#include <cstdint>

#include "draw/view_tools.h"
#include "kernel/geo/latlon.h"
#include "ui/map/auto_scroll_hook.h"

namespace Kelo {

class KELOVIEW_API CKeloSelectController : public CKeloController {
 public:
  struct Info {
    CKeloModule* module;
    ht_primitive_id* result;  // written whole on a hit
    Info(CKeloModule& m, ht_primitive_id& r) : module(&m), result(&r) {}
  };

  explicit CKeloSelectController(Info& info);
  CKeloSelectController(const CKeloSelectController&) = default;

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, point2i point) override;
  bool OnLButtonUp(std::uint32_t keys, point2i point) override;
  bool OnLButtonDblClk(std::uint32_t keys, point2i point) override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;

 private:
  void finish();

  Info& m_info;
  CKeloAutoScrollHook m_hook;
};

class KELOVIEW_API CKeloSelectObjectController : public CKeloController {
 public:
  struct Info {
    CKeloModule* module;
    explicit Info(CKeloModule& m) : module(&m) {}
  };

  struct HitQuery {
    point2i point;      // client position
    latlon location;    // under the point
    double tolerance;   // twice the view's span of 5 pixels
    int pane;
  };

  // What the caller decides about its objects.
  class KELOVIEW_API SelectInfo {
   public:
    SelectInfo() = default;
    virtual ~SelectInfo();
    virtual bool IsHit(const HitQuery& query) = 0;
    // The answer of IsHit for the cursor, to highlight or not.
    virtual void OnHover(bool hit) = 0;
    // A click hit an object; true ends the tool.
    virtual bool OnSelect() = 0;
    // Enter; true ends the tool.
    virtual bool OnEnter();
    // Right click or Backspace; true cancels the tool.
    virtual bool OnBack();
    // An object lies under the cursor; true when it set the cursor.
    virtual bool OnSetCursor() = 0;
    virtual CKeloString GetGuidanceText();
  };

  CKeloSelectObjectController(Info& info, SelectInfo& select);
  CKeloSelectObjectController(const CKeloSelectObjectController&) = default;

  bool HitTest(const point2i& point, const latlon& location) const;
  virtual void UpdateGuidance();

 protected:
  bool OnKeyDown(std::uint32_t key, std::uint32_t repeat, std::uint32_t flags) override;
  bool OnLButtonDown(std::uint32_t keys, point2i point) override;
  bool OnRButtonDown(std::uint32_t keys, point2i point) override;
  bool OnMouseMove(std::uint32_t keys, point2i point) override;
  bool OnSetCursor(view_window* window, std::uint32_t hit, std::uint32_t message) override;
  void OnUpdateEffect(point2i cursor) override;
  void OnStart() override;

 private:
  bool to_location(const point2i& point, latlon& location) const;
  void hover(const point2i& point);
  bool back();

  SelectInfo& m_select;
  CKeloString m_guidance;
};

}  // namespace Kelo
