#pragma once
// What the layers below the framework ask of the running application and of
// the module that owns a pane: the application's name, its batch flag, its
// printer settings, its frame's menu loops and its datasets; a pane's id,
// the frame that docks it and the active 3-D view. The framework answers;
// the library's start-up installs its answers, so that a control never
// includes the frame or the module manager.
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "ui/keloview_export.h"

class wxPrintData;

namespace kwin {
class CWnd;
}

namespace Kelo {

class CKeloModule;
class IKeloPane;
class dataset_manager_interface;
class view3d;

class KELOVIEW_API IKeloAppServices {
 public:
  virtual ~IKeloAppServices();

  virtual const std::u16string& AppName() = 0;
  virtual void SetAppName(const std::u16string& name) = 0;
  // Runs without anyone to answer dialogs.
  virtual bool IsBatchMode() = 0;
  // The application's printer settings, first set to the given paper and
  // orientation (classic numbers) when none were chosen yet.
  virtual const wxPrintData& PrinterData(short paperSize, short orientation) = 0;
  // A control's menu loop starts (false) or ends (true): the main frame's
  // active view switches its drawing off or on again.
  virtual void NotifyMenuLoop(bool leaving) = 0;
  // The application's dataset manager; null before the datasets are loaded.
  virtual dataset_manager_interface* DatasetManager() = 0;

  // A new pane id from the counter of the module's manager.
  virtual unsigned NextPaneId(CKeloModule& module) = 0;
  // The main frame that docks the module's panes; null before there is one.
  virtual kwin::CWnd* PaneFrame(CKeloModule& module) = 0;
  virtual void RegisterPane(CKeloModule& module, IKeloPane* pane) = 0;
  virtual void UnregisterPane(CKeloModule& module, IKeloPane* pane) = 0;
  // The 3-D view the main frame shows; null without one.
  virtual view3d* ActiveView(CKeloModule& module) = 0;
};

// The services installed when the library loaded.
KELOVIEW_API IKeloAppServices& KeloAppServices();
KELOVIEW_API void SetKeloAppServices(IKeloAppServices* services);

// The user's credit for the map ("Copyright text" of the display
// settings), which the application holds: printed maps and movie frames
// show it after the data credits, the view in its corner. Setting it here
// changes only the text; the application also hands it to its view.
KELOVIEW_API const CKeloString& UserCredit();
KELOVIEW_API void SetUserCredit(const CKeloString& text);

}  // namespace Kelo
