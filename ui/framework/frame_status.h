#pragma once
// The main frame's status bar: the message pane's text, the idle text shown
// when nothing else is, the flag that keeps the idle text from being put
// back while a scope owns the pane, and the progress bar placed right of the
// message. The texts are kept without a window too, so the scopes work (and
// are tested) before the frame has one.
//
// CKeloProtectIdleMessage protects the idle message for the life of a scope:
// nested scopes restore in reverse order and only the outermost one puts the
// idle text back on screen.
#include <memory>

#include "kernel/foundation/kelo_string.h"
#include "ui/controls/progress_ctrl.h"
#include "ui/keloview_export.h"

class wxFrame;
class wxStatusBar;

namespace Kelo {

class KELOVIEW_API frame_status {
 public:
  frame_status();
  ~frame_status();
  frame_status(const frame_status&) = delete;
  frame_status& operator=(const frame_status&) = delete;

  // Makes the frame's status bar: the message pane, the caps, num and
  // scroll indicators, and the hidden progress bar. False when it failed.
  bool create(wxFrame* frame);
  wxStatusBar* bar() const;

  const CKeloString& idle_text() const { return m_idleText; }
  void set_idle_text(const CKeloString& text) { m_idleText = text; }
  bool idle_protected() const { return m_protected; }
  void set_idle_protected(bool on) { m_protected = on; }

  // The message pane.
  void SetMessageText(const CKeloString& text);
  const CKeloString& message_text() const { return m_message; }
  // Shows the idle text unless it is protected.
  void UpdateIdleMessage();
  // The indicators follow the keys' states.
  void update_indicators();

  // The progress bar; false without its window.
  bool ProgressBegin(const CKeloString& text, int range);
  bool ProgressEnd();
  bool ProgressSetPos(int pos);
  bool ProgressSetRange(int range);
  CKeloProgressCtrl& progress() { return m_progress; }
  bool progress_shown() const;

 private:
  CKeloString m_idleText;
  CKeloString m_message;
  bool m_protected = false;
  CKeloProgressCtrl m_progress;
  kwin::HWND m_bar;
};

class KELOVIEW_API CKeloProtectIdleMessage {
 public:
  // The text is not used.
  explicit CKeloProtectIdleMessage(const char16_t* text = u"");
  CKeloProtectIdleMessage(const CKeloProtectIdleMessage&) = default;
  CKeloProtectIdleMessage& operator=(const CKeloProtectIdleMessage&) = default;
  ~CKeloProtectIdleMessage();
  // Sets the main frame's idle text.
  void SetIdleText(const CKeloString& text);

 private:
  CKeloString m_savedText;
  bool m_savedProtected = false;
};

}  // namespace Kelo
