/*
 * Layers the edit handlers in templates so that a concrete class adds little beyond its controller
 * type and result call. The base template keeps the item, listener, caller's value and guidance
 * text, and finds the running handler of its own type through the manager. A second template adds
 * what polylines share: a copy of the points, an adapter over it and a finished handler_main that
 * reports through the derived class's Notify. The other handlers write their own handler_main.
 * Constructing a handler only prepares the data; the controller does not exist until handler_main
 * runs.
 */
#pragma once
// The edit handlers of project items: each shows a guidance text, hides the
// item's own drawing while it runs, runs one map controller on the 3-D view
// until the user accepts or cancels, and on acceptance only hands the result
// to the caller's listener with the item and the caller's value. A cancel
// (Esc, a right click the controller takes as one, or an interruption by
// the framework) calls no listener and leaves the caller's data untouched:
// the polyline handlers edit a copy.
//
// Modules start them through the handler manager and implement the
// listener; the static Active* accessors tell a module whether the edit in
// progress is its own and on which item.
#include <memory>
#include <optional>
#include <vector>

#include "draw/gls_latlon_alt.h"
#include "draw/gls_visibility.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"
#include "ui/framework/handler_mgr.h"
#include "ui/framework/project_item_to_module.h"
#include "ui/map/edit_polyline_controller.h"
#include "ui/map/edit_polyline_data.h"
#include "ui/map/edit_rectangle_controller.h"
#include "ui/map/line_seg_controller.h"
#include "ui/map/measure_controller.h"
#include "ui/map/point_controller.h"
#include "ui/map/view_controller.h"

namespace Kelo {

// The item an edit handler works on; an item removed from its project ends
// the edit running on it.
class KELOVIEW_API IKeloItemEditHandler {
 public:
  // Virtual because handlers are reached through this interface by dynamic_cast from the manager's
  // active handler, which also needs the class to be polymorphic.
  virtual ~IKeloItemEditHandler();
  // A borrowed pointer, used by interrupt_item_edit for an identity comparison. It may be null
  // when the handler was started without an item.
  virtual CKeloProjectItemImpl* EditedItem() const = 0;
};

// Ends the active handler when it edits that item.
KELOVIEW_API void interrupt_item_edit(CKeloProjectItemImpl& item);

// Handler is the concrete class itself, which lets the static accessors cast to exactly that type.
// Listener and Param are handed back on acceptance; ItemPtr decides how the item is held, by
// default with a counted reference that keeps it alive during the edit. ItemToModule is a functor
// that turns the item into the constructor argument of Base.
template <class Handler, class Listener, class Param = void*, class ItemPtr = intrusive_ptr<CKeloProjectItemImpl>,
          class ItemToModule = CKeloProjectItemToModule, class Base = CKeloHandler>
class CKeloEditHandlerT : public Base, public IKeloItemEditHandler {
 public:
  // Null when no handler is active and also when the active one is of another class, so two kinds
  // of edit on the same item are told apart.
  static Handler* ActiveHandler(CKeloHandlerMgr& mgr) { return dynamic_cast<Handler*>(mgr.active_handler()); }
  // The pointer is borrowed from the running handler. A caller that needs the item after the edit
  // ends must take its own reference.
  static CKeloProjectItemImpl* ActiveItemPtr(CKeloHandlerMgr& mgr) {
    const CKeloEditHandlerT* h = ActiveHandler(mgr);
    return h ? h->item.get() : nullptr;
  }
  // Null means either that no such handler runs or that it was started without a listener. A
  // module compares the result with itself to recognise its own edit.
  static Listener* ActiveListener(CKeloHandlerMgr& mgr) {
    const CKeloEditHandlerT* h = ActiveHandler(mgr);
    return h ? h->listener : nullptr;
  }
  // With no handler of this type the result is a value-initialised Param, for example a null
  // void*. A running edit whose value is null looks the same, so test ActiveHandler first when the
  // difference matters.
  static Param ActiveListenerParam(CKeloHandlerMgr& mgr) {
    const CKeloEditHandlerT* h = ActiveHandler(mgr);
    return h ? h->param : Param{};
  }

  CKeloProjectItemImpl* EditedItem() const override { return item.get(); }

 protected:
  // The module is looked up from the constructor argument and not from the item member, because
  // Base is constructed before the members are.
  CKeloEditHandlerT(CKeloProjectItemImpl* edited, Listener* to, Param value, const CKeloString& text)
      : Base(ItemToModule()(edited)), item(edited), listener(to), param(value), caption(text) {
    // Has to stay in the body: by then the item member is set, which refresh_property reads.
    refresh_property();
  }
  // Runs after the derived handler's members are destroyed but before the item reference is
  // released, so the item can still be told that its edit is over.
  ~CKeloEditHandlerT() override { refresh_property(); }

  // The property grid repaints an item it shows: its edit state changed.
  void refresh_property() {
    if (item) item->RefreshProperty();
  }

  ItemPtr item;
  // Not owned: it has to stay valid until handler_main has returned. Null is accepted and means
  // that nobody is told the result.
  Listener* listener;
  // Stored and returned untouched; the handlers never interpret it. With the default void* the
  // caller keeps ownership of whatever it points to.
  Param param;
  CKeloString caption;
};

// ---- listeners

class KELOVIEW_API IKeloEditLocationListener {
 public:
  // Called at most once per run of handler_main, after acceptance. The location refers to the
  // handler's own data, so copy it to keep it.
  virtual void OnLocationEdited(CKeloProjectItemImpl* item, void* param, const latlon& location) = 0;
  virtual ~IKeloEditLocationListener();
};
class KELOVIEW_API IKeloMeasureListener {
 public:
  // The line lives in the handler's controller description. A listener that stores the measurement
  // has to copy it before returning.
  virtual void OnMeasured(CKeloProjectItemImpl* item, void* param, const latlon_line_t& line) = 0;
  virtual ~IKeloMeasureListener();
};
class KELOVIEW_API IKeloEditPolyLineListener {
 public:
  // Receives the edited copy, not the line given to the constructor. The item's own data is
  // unchanged until the listener writes the new line into it.
  virtual void OnPolyLineEdited(CKeloProjectItemImpl* item, void* param, const latlon_line_t& line) = 0;
  virtual ~IKeloEditPolyLineListener();
};
class KELOVIEW_API IKeloEditPolyLine3dListener {
 public:
  virtual void OnPolyLine3dEdited(CKeloProjectItemImpl* item, void* param, const latlonalt_line_t& line) = 0;
  virtual ~IKeloEditPolyLine3dListener();
};
class KELOVIEW_API IKeloEditGlsPolyLine3dListener {
 public:
  // The same contract as the other polyline listeners, but with a plain vector of points, whose
  // type is also the handler's working copy.
  virtual void OnGlsPolyLine3dEdited(CKeloProjectItemImpl* item, void* param,
                                     const std::vector<gls_latlon_alt>& line) = 0;
  virtual ~IKeloEditGlsPolyLine3dListener();
};
class KELOVIEW_API IKeloLineSegListener {
 public:
  // The ends keep the order of the constructor's arguments: index 0 of the controller's points is
  // start, index 1 is end.
  virtual void OnLineSegEdited(CKeloProjectItemImpl* item, void* param, const latlon& start, const latlon& end) = 0;
  virtual ~IKeloLineSegListener();
};
class KELOVIEW_API IKeloEditRectangleListener {
 public:
  // The corners are the controller description's outline as it stands after the run, in the form
  // in which the constructor took it.
  virtual void OnRectangleEdited(CKeloProjectItemImpl* item, void* param, const latlon_line_t& corners) = 0;
  virtual ~IKeloEditRectangleListener();
};

// ---- the handlers

class KELOVIEW_API CKeloEditLocationHandler
    : public CKeloEditHandlerT<CKeloEditLocationHandler, IKeloEditLocationListener> {
 public:
  CKeloEditLocationHandler(CKeloProjectItemImpl* item, IKeloEditLocationListener* listener, void* param,
                           const CKeloString& caption, const shape_marker_style& style, bool finish_on_click,
                           bool drag, const latlon* initial);

 protected:
  void handler_main() override;

 private:
  std::optional<CKeloPointController::Info> m_info;  // none without a module
};

class KELOVIEW_API CKeloMeasureHandler : public CKeloEditHandlerT<CKeloMeasureHandler, IKeloMeasureListener> {
 public:
  // For a new measurement: there is no initial line and no visibility object, so nothing of the
  // item is hidden.
  CKeloMeasureHandler(CKeloProjectItemImpl* item, IKeloMeasureListener* listener, void* param,
                      const CKeloString& caption, int flags, const shape_line_style& style,
                      const color_4<float>& label_color, const color_4<float>& label_back_color, bool closed,
                      std::uint64_t min_count, std::uint64_t max_count, bool extrude, double extrude_height,
                      int pane_mask, unsigned utm_zone);
  // For changing an existing line: the controller begins with the initial points, and the
  // visibility object names the drawing to hide meanwhile.
  CKeloMeasureHandler(CKeloProjectItemImpl* item, IKeloMeasureListener* listener, void* param,
                      const CKeloString& caption, int flags, const latlon_line_t& initial,
                      const glsVisibilityObject& visibility, const shape_line_style& style,
                      const color_4<float>& label_color, const color_4<float>& label_back_color, bool closed,
                      std::uint64_t min_count, std::uint64_t max_count, bool extrude, double extrude_height,
                      int pane_mask, unsigned utm_zone);

 protected:
  void handler_main() override;

 private:
  // Holds the input and, after the run, the measured points. Empty when the item gave no module,
  // in which case handler_main does nothing.
  std::optional<CKeloMeasureController::Info> m_info;
  std::unique_ptr<glsVisibilityObject> m_visibility;  // null: nothing to hide
};

// The three polyline handlers: a working copy of the caller's vertices, the
// undoable adapter over it and the polyline controller's description.
template <class Handler, class Listener, class Points, class Data>
class CKeloPolyLineEditHandlerT : public CKeloEditHandlerT<Handler, Listener> {
  using Base = CKeloEditHandlerT<Handler, Listener>;

 public:
  // The handler's own vertices, not the caller's line, so a reader can look at them without
  // touching the item's data.
  const Points& GetPoints() const { return m_points; }

 protected:
  // The pack carries the constructor arguments that differ between the adapters: none for flat
  // lines, an altitude for 3-D lines, two doubles for the gls points. Being last, it is deduced
  // from whatever follows the undo limit.
  template <class... DataArgs>
  CKeloPolyLineEditHandlerT(CKeloProjectItemImpl* item, Listener* listener, void* param, const CKeloString& caption,
                            const Points& line, const glsVisibilityObject& visibility,
                            CKeloEditPolyLineController::EditMode mode, unsigned long flags,
                            const shape_line_style& style, const color_4<float>& color1,
                            const color_4<float>& color2, bool closed, double floating_ratio, int undo_limit,
                            DataArgs... data_args)
      : Base(item, listener, param, caption),
        m_points(line),
        m_visibility(visibility.clone()),
        m_data(m_points, data_args..., undo_limit, flags) {
    // The this-> prefix is needed because the base depends on the template parameters; an
    // unqualified name would not be looked up there.
    if (CKeloModule* module = this->module_ptr())
      m_info.emplace(*module, mode, m_data, style, color1, color2, closed, floating_ratio);
  }

  void handler_main() override {
    if (!m_info) return;
    this->set_guidance(this->caption);
    // Set inside the block and read after it, so that Notify runs when the controller is destroyed
    // and the item's drawing is visible again.
    bool accepted = false;
    {
      glsSaveVisible hidden(m_visibility.get());
      CKeloEditPolyLineController controller(*m_info);
      accepted = this->start(controller);
    }
    // Notify takes the points from the adapter through which the controller edited. The cast holds
    // because Handler is the class deriving from this template, and the listener test here is what
    // lets Notify call it unchecked.
    if (accepted && this->listener) static_cast<Handler*>(this)->Notify(m_data.GetPoints());
  }

 private:
  // The order of these members matters: the adapter is built over the points and the controller
  // description over the adapter. Members are initialised in declaration order, so moving the
  // points below the adapter would hand it an object not yet constructed. Destruction goes the
  // other way round.
  Points m_points;
  std::unique_ptr<glsVisibilityObject> m_visibility;
  Data m_data;
  std::optional<CKeloEditPolyLineController::Info> m_info;
};

class KELOVIEW_API CKeloEditPolyLineHandler
    : public CKeloPolyLineEditHandlerT<CKeloEditPolyLineHandler, IKeloEditPolyLineListener, latlon_line_t,
                                       CKeloEditPolyLineController::UndoableLatLonDataInfo> {
 public:
  CKeloEditPolyLineHandler(CKeloProjectItemImpl* item, IKeloEditPolyLineListener* listener, void* param,
                           const CKeloString& caption, const latlon_line_t& line,
                           const glsVisibilityObject& visibility, CKeloEditPolyLineController::EditMode mode,
                           unsigned long flags, const shape_line_style& style, const color_4<float>& color1,
                           const color_4<float>& color2, bool closed, double floating_ratio, int undo_limit);
  // Called by the template's handler_main, which has already checked the listener; a direct call
  // with a null listener would crash.
  void Notify(const latlon_line_t& line) { listener->OnPolyLineEdited(item.get(), param, line); }
};

class KELOVIEW_API CKeloEditPolyLine3dHandler
    : public CKeloPolyLineEditHandlerT<CKeloEditPolyLine3dHandler, IKeloEditPolyLine3dListener, latlonalt_line_t,
                                       CKeloEditPolyLineController::UndoableLatLonAltDataInfo> {
 public:
  CKeloEditPolyLine3dHandler(CKeloProjectItemImpl* item, IKeloEditPolyLine3dListener* listener, void* param,
                             const CKeloString& caption, const latlonalt_line_t& line,
                             const glsVisibilityObject& visibility, CKeloEditPolyLineController::EditMode mode,
                             unsigned long flags, const shape_line_style& style, const color_4<float>& color1,
                             const color_4<float>& color2, bool closed, double altitude, double floating_ratio,
                             int undo_limit);
  // Gives the altitude-carrying line to its own listener type; like the flat version it relies on
  // the caller having tested the listener.
  void Notify(const latlonalt_line_t& line) { listener->OnPolyLine3dEdited(item.get(), param, line); }
};

class KELOVIEW_API CKeloEditGlsPolyLine3dHandler
    : public CKeloPolyLineEditHandlerT<CKeloEditGlsPolyLine3dHandler, IKeloEditGlsPolyLine3dListener,
                                       std::vector<gls_latlon_alt>,
                                       CKeloEditPolyLineController::UndoableGlsLatLonAltDataInfo> {
 public:
  CKeloEditGlsPolyLine3dHandler(CKeloProjectItemImpl* item, IKeloEditGlsPolyLine3dListener* listener, void* param,
                                const CKeloString& caption, const std::vector<gls_latlon_alt>& line,
                                const glsVisibilityObject& visibility, CKeloEditPolyLineController::EditMode mode,
                                unsigned long flags, const shape_line_style& style, const color_4<float>& color1,
                                const color_4<float>& color2, bool closed, double value1, double value2,
                                double floating_ratio, int undo_limit);
  // Must accept exactly what the adapter's GetPoints returns, since the template passes that
  // straight in.
  void Notify(const std::vector<gls_latlon_alt>& line) { listener->OnGlsPolyLine3dEdited(item.get(), param, line); }
};

class KELOVIEW_API CKeloLineSegHandler : public CKeloEditHandlerT<CKeloLineSegHandler, IKeloLineSegListener> {
 public:
  // Start and end are full PointInfo values on the way in, while the listener gets back plain
  // locations. The validator is kept as a raw pointer and must outlive the edit.
  CKeloLineSegHandler(CKeloProjectItemImpl* item, IKeloLineSegListener* listener, void* param,
                      const CKeloString& caption, const shape_line_style& style,
                      const CKeloLineSegController::PointInfo& start, const CKeloLineSegController::PointInfo& end,
                      CKeloLineSegController::IValidator* validator);

 protected:
  void handler_main() override;

 private:
  // After an accepted run its points array holds the two resulting ends.
  std::optional<CKeloLineSegController::Info> m_info;
};

class KELOVIEW_API CKeloEditRectangleHandler
    : public CKeloEditHandlerT<CKeloEditRectangleHandler, IKeloEditRectangleListener> {
 public:
  // The outline is copied into the description; the caller learns of changes through the listener
  // alone.
  CKeloEditRectangleHandler(CKeloProjectItemImpl* item, IKeloEditRectangleListener* listener, void* param,
                            const CKeloString& caption, const latlon_line_t& outline,
                            const glsVisibilityObject& visibility, int flags, const shape_line_style& style,
                            int pane_mask, unsigned zone);

 protected:
  void handler_main() override;

 private:
  // Owned clone of the caller's object; handler_main hides through it for the length of the
  // controller's run.
  std::unique_ptr<glsVisibilityObject> m_visibility;
  std::optional<CKeloEditRectangleController::Info> m_info;
};

}  // namespace Kelo
