#pragma once
// Kelo::CKeloDialog: the base of every dialog. It creates and runs dialogs
// from templates rewritten with the XML dialog resources, lays out its
// controls on resize from a static table, runs delayed work through its own
// message queue, keeps its caption lit while one of its synchronised popups
// is active, and offers numeric getters for edits and the column set-up of
// lists and matrices from the XML.
#include <cstdint>
#include <string>

#include "kernel/foundation/pathname.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/dialog.h"
#include "platform/ui/list_ctrl.h"
#include "ui/controls/layout_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloMatrixCtrl;

// The dialog's own message for delayed work (wParam 0: interface state,
// 1: delayed execution).
constexpr kwin::UINT WM_KELO_DELAY_PROCESS = 0xBFFF;

class KELOVIEW_API CKeloDialog : public kwin::CDialog {
 public:
  enum : int {
    flag_modal_unshown = 1,
    flag_ui_state_posted = 2,
    flag_enabled = 4,
    flag_children_enabled = 8,
    flag_delay_posted = 16,
  };

  CKeloDialog(const char16_t* templateName, wxWindow* parent, bool layout);
  CKeloDialog(unsigned templateId, wxWindow* parent, bool layout);
  explicit CKeloDialog(bool layout);
  CKeloDialog() : CKeloDialog(false) {}
  ~CKeloDialog() override;

  // Creation and modal runs; a null manager uses the plain template.
  int Create(const char16_t* name, wxWindow* parent) { return Create(name, nullptr, parent); }
  int Create(unsigned id, wxWindow* parent) { return Create(id, nullptr, parent); }
  int Create(unsigned id, const resource_mgr* mgr, wxWindow* parent);
  virtual int Create(const char16_t* name, const resource_mgr* mgr, wxWindow* parent);
  std::intptr_t DoModal() override;
  virtual std::int64_t DoModal(const resource_mgr& mgr) { return DoModal(&mgr); }
  virtual std::int64_t DoModal(const resource_mgr* mgr);
  virtual void UpdateUIState() {}
  virtual void PerformDelayExecution(int codes) { (void)codes; }
  unsigned GetDialogTemplateId() const;

  // Delayed execution and interface state.
  void RequestDelayExecution(int code);
  int GetPendingDelayExecutionFlags() const { return m_delayExecutionCodes; }
  void DelayUpdateUIState();

  // Enabling.
  void Enable(bool enable);
  bool IsEnabled() const { return (m_dialogFlags & flag_enabled) != 0; }
  void EnableChildWindows(bool enable);

  // Edit functions.
  unsigned GetFocusedCtrlId() const;
  bool IsEditEmpty(unsigned id, bool trim) const;
  int GetEditInt(unsigned id, int def) const;
  unsigned GetEditUInt(unsigned id, unsigned def) const;
  double GetEditDouble(unsigned id, double def) const;
  std::u16string GetFieldName(unsigned id) const;
  void CanonicalizeFileName(const pathname& base, unsigned id, const char16_t* suffix);
  static bool IsValidHorizontalSBCode(unsigned code) { return code <= 7; }
  static bool IsValidVerticalSBCode(unsigned code) { return code <= 7; }

  // Layout and columns.
  void MoveLayout(const kwin::SIZE& offset);
  bool InitListColumns(resource_mgr& mgr, kwin::CListCtrl& list, int columns, bool scrollBar, int minWidth,
                       int firstColumn) const;
  bool InitMatrixColumns(resource_mgr& mgr, CKeloMatrixCtrl& matrix, int columns, bool scrollBar, int minWidth,
                         int firstColumn) const;

  int DialogFlags() const { return m_dialogFlags; }
  int ActiveState() const { return m_activeState; }
  // Whether the caption is drawn active (the last activation passed on).
  bool IsCaptionActive() const { return m_captionActive; }

 protected:
  CKeloLayoutMgr& LayoutMgr() { return m_layoutMgr; }
  virtual const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const { return m_layoutInfo; }
  kwin::LRESULT OnDelayProcess(kwin::WPARAM wParam, kwin::LPARAM lParam);
  void OnUpdateUIState() { UpdateUIState(); }
  void OnListCtrl_LVNItemChanged(const kwin::NMLISTVIEW* hdr, kwin::LRESULT* result);
  bool OnInitDialog() override;
  bool ContinueModal() override;
  kwin::DWORD CreationStyle(kwin::DWORD templateStyle) const override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  void OnWindowPosChanged();
  void OnGetMinMaxInfo(kwin::MINMAXINFO* mmi);
  void OnActivate(kwin::UINT state, kwin::HWND other, bool minimized);
  void OnNcActivate(bool active);
  void OnActivateApp(bool active);

  static const CKeloLayoutMgr::LayoutData m_layoutData[];
  static const CKeloLayoutMgr::LayoutInfo m_layoutInfo;

 private:
  CKeloLayoutMgr m_layoutMgr;
  int m_dialogFlags = flag_enabled | flag_children_enabled;
  int m_delayExecutionCodes = 0;
  unsigned m_templateId = 0;
  int m_activeState = 0;
  bool m_captionActive = false;
};

// Popups that keep their owner's caption lit while they are active: they
// answer the floating-status query with 1 when it asks for synchronised
// activation.
template <class T>
class CKeloSyncActiveWnd : public T {
 public:
  using T::T;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    if (msg == kwin::WM_FLOATSTATUS) return (wParam & kwin::FS_SYNCACTIVE) ? 1 : 0;
    return T::WindowProc(msg, wParam, lParam);
  }
};

}  // namespace Kelo
