#pragma once
// The class library's visual manager: the object that draws the parts of
// controls in the look of the application (here: combo-box borders and drop
// buttons without a visual-style theme, as the classic look draws them).
// One instance is the default; the application installs its own by a
// factory, as the class library makes it from its runtime class.
#include <functional>
#include <memory>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

class canvas;

class KWIN_API CVisualManager {
 public:
  explicit CVisualManager(bool temporary = false) : m_temporary(temporary) {}
  virtual ~CVisualManager();
  bool is_temporary() const { return m_temporary; }

  // button: the tool-bar combo button being drawn, or null.
  virtual void OnDrawComboDropButton(canvas& dc, const RECT& rect, bool disabled, bool dropped, bool highlighted,
                                     const void* button);
  virtual void OnDrawComboBorder(canvas& dc, const RECT& rect, bool disabled, bool dropped, bool highlighted,
                                 const void* button);

  // Whether a visual-style theme draws the parts of controls (never here).
  static bool IsThemeActive() { return false; }

  // The default manager, made on first use by the installed factory (the
  // class library's own when none is installed).
  static CVisualManager* GetInstance();
  using factory = std::function<std::unique_ptr<CVisualManager>()>;
  // Replaces the default manager: the current one is dropped and the next
  // GetInstance makes one from the factory.
  static void SetDefaultManager(factory make);

 private:
  bool m_temporary;
};

}  // namespace kwin
