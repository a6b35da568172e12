#pragma once
// The UI modules and their manager, as far as panes need them: a module
// reaches its manager, the manager holds the main frame and the counter
// from which every docking pane and dialog pane takes its window id, and
// lists the frame's registered panes and tool bars.
#include <vector>

#include "ui/keloview_export.h"

namespace kwin {
class CBasePane;
}

namespace Kelo {

class CKeloFrameWnd;
class CKeloModuleMgr;
class image_buffer;
class IKeloPane;

class KELOVIEW_API CKeloModule {
 public:
  explicit CKeloModule(CKeloModuleMgr& mgr);
  virtual ~CKeloModule();
  CKeloModule(const CKeloModule&) = delete;
  CKeloModule& operator=(const CKeloModule&) = delete;

  CKeloModuleMgr& GetModuleMgr() const { return m_mgr; }
  // Fills a 32-bit picture with alpha for the splash window; the base
  // offers none.
  virtual bool get_splash_image(image_buffer& image);

 private:
  CKeloModuleMgr& m_mgr;
};

class KELOVIEW_API CKeloModuleMgr {
 public:
  // Pane ids count up from this value; the first pane takes the next one.
  // The toolkit takes window ids below 32767 only.
  static constexpr unsigned first_pane_id = 0x6000;

  explicit CKeloModuleMgr(CKeloFrameWnd* frame = nullptr);
  virtual ~CKeloModuleMgr();
  CKeloModuleMgr(const CKeloModuleMgr&) = delete;
  CKeloModuleMgr& operator=(const CKeloModuleMgr&) = delete;

  // The main frame: the one given, else the application's.
  CKeloFrameWnd* GetMainFrame() const;
  void SetMainFrame(CKeloFrameWnd* frame) { m_frame = frame; }

  // Increments the counter and answers its new value.
  unsigned NextPaneId() { return ++m_paneId; }
  unsigned LastPaneId() const { return m_paneId; }

  // The loaded modules in load order (a module adds itself while it lives).
  const std::vector<CKeloModule*>& GetModules() const { return m_modules; }

  // Through the frame, in registration order; empty without a frame.
  std::vector<IKeloPane*> GetPanes() const;
  std::vector<kwin::CBasePane*> GetToolBars() const;

 private:
  friend class CKeloModule;
  CKeloFrameWnd* m_frame;
  unsigned m_paneId = first_pane_id;
  std::vector<CKeloModule*> m_modules;
};

}  // namespace Kelo
