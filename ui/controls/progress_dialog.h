#pragma once
// Progress dialogs for long operations on the UI thread: a small modeless
// dialog whose owner is disabled while it is up. The caller's 64-bit
// positions are mapped onto the bar by a shift; a position that does not move
// the bar returns at once, one that does pumps the pending events, during
// which the user may ask to cancel. SetPos answers false when the operation
// should stop (cancelled, or the application quits).
#include <cstdint>
#include <string>

#include "kernel/imaging/colour_convert.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/cursor.h"
#include "platform/ui/std_controls.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/progress_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloProgressDialog_Base : public CKeloDialog {
 public:
  // Corner of the alignment window's client area (0: where the template
  // puts the dialog): top when bit 0 is set, else bottom; left when bit 2
  // is set, else right.
  enum Align : unsigned { align_none = 0, align_top = 1, align_left = 4 };
  static constexpr kwin::UINT no_control = 0xFFFFFFFF;

  ~CKeloProgressDialog_Base() override;

  using CKeloDialog::Create;
  bool Create(unsigned id, const resource_mgr* mgr, kwin::CWnd* owner, kwin::CWnd* alignWnd, unsigned align);
  virtual bool Create(unsigned id, kwin::CWnd* owner) { return Create(id, nullptr, owner, nullptr, 0); }
  virtual bool Create(unsigned id, const resource_mgr* mgr, kwin::CWnd* owner) {
    return Create(id, mgr, owner, nullptr, 0);
  }
  bool Create(unsigned id, kwin::CWnd* owner, kwin::CWnd* alignWnd, unsigned align) {
    return Create(id, nullptr, owner, alignWnd, align);
  }
  // Re-enables the owner this dialog disabled, then destroys the window.
  virtual bool DestroyWindow();

  void SetMessage(const std::u16string& text);
  void SetPathEllipsis(bool on);
  void SetRange(std::int64_t min, std::int64_t max, std::int32_t steps);
  bool SetPos(std::int64_t pos);
  bool StepIt() { return SetPos(m_pos + 1); }
  bool IncPos(std::int64_t delta) { return SetPos(m_pos + delta); }
  std::int64_t GetPos() const { return m_pos; }
  const CKeloScaledRangeValue& GetRange() const { return m_range; }

  bool IsCanceled() const { return m_canceled; }
  void SetCanceled(bool canceled) { m_canceled = canceled; }
  // Takes effect when set before Create.
  void SetNoProgress(bool on) { m_noProgress = on; }
  bool IsNoProgress() const { return m_noProgress; }
  void SetSurplusProcessEvents(bool on) { m_surplusProcessEvents = on; }
  bool IsSurplusProcessEvents() const { return m_surplusProcessEvents; }
  void DisableProcessEvents(bool on) { m_processEventsDisabled = on; }
  bool IsProcessEventsDisabled() const { return m_processEventsDisabled; }

  // Dispatches the pending events; false when cancelled meanwhile or when
  // the application quits.
  bool DoEvents();
  void Update();

  CKeloProgressCtrl& ProgressCtrl() { return m_progress; }
  kwin::HWND DisabledOwner() const { return m_disabledOwner; }

 protected:
  CKeloProgressDialog_Base() : CKeloProgressDialog_Base(no_control, no_control, no_control) {}
  CKeloProgressDialog_Base(kwin::UINT progressId, kwin::UINT messageId, kwin::UINT iconId);

  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  // The waiting picture: 102 while the bar shows, 103 without it.
  virtual kwin::HICON LoadIconW();
  void EnableParent();
  void DisableParent(kwin::CWnd* owner);
  bool bar_shown() const { return !m_noProgress && static_cast<bool>(m_progress); }
  // Binds a control of the template (none for no_control or a missing one).
  void bind(kwin::CWnd& control, kwin::UINT id);
  void show_message(kwin::CWnd& control, const std::u16string& text, bool ellipsis);

  CKeloProgressCtrl m_progress;
  kwin::CStatic m_message;
  kwin::CStatic m_icon;
  kwin::UINT m_progressId, m_messageId, m_iconId;
  kwin::HWND m_disabledOwner;
  kwin::HICON m_iconHandle = nullptr;
  CKeloScaledRangeValue m_range;
  std::int64_t m_pos = 0;
  bool m_canceled = false;
  bool m_noProgress = false;
  bool m_surplusProcessEvents = false;
  bool m_processEventsDisabled = false;
  std::u16string m_messageText;
  bool m_pathEllipsis = false;
};

class KELOVIEW_API CKeloProgressDialog : public CKeloProgressDialog_Base {
 public:
  CKeloProgressDialog() : CKeloProgressDialog_Base(3039, 3007, 3040) {}
  ~CKeloProgressDialog() override;
  using CKeloProgressDialog_Base::Create;
  bool Create(kwin::CWnd* owner, kwin::CWnd* alignWnd = nullptr, unsigned align = 0);
};

class KELOVIEW_API CKeloMiniProgressDialog : public CKeloProgressDialog_Base {
 public:
  CKeloMiniProgressDialog() : CKeloProgressDialog_Base(3039, 3007, no_control) {}
  ~CKeloMiniProgressDialog() override;
  using CKeloProgressDialog_Base::Create;
  bool Create(kwin::CWnd* owner, kwin::CWnd* alignWnd = nullptr, unsigned align = 0);
};

// A second message and bar with a range of their own; the flags that govern
// pumping are shared, the no-progress mode is not.
class KELOVIEW_API CKeloDualProgressDialog : public CKeloProgressDialog_Base {
 public:
  CKeloDualProgressDialog() : CKeloProgressDialog_Base(3039, 3007, 3040) { m_range2.SetRange(0, 100, 0x7FFFFFFF); }
  ~CKeloDualProgressDialog() override;
  using CKeloProgressDialog_Base::Create;
  bool Create(kwin::CWnd* owner, kwin::CWnd* alignWnd = nullptr, unsigned align = 0);

  void SetMessage2(const std::u16string& text);
  void SetPathEllipsis2(bool on);
  void SetRange2(std::int64_t min, std::int64_t max, std::int32_t steps);
  bool SetPos2(std::int64_t pos);
  bool StepIt2() { return SetPos2(m_pos2 + 1); }
  bool IncPos2(std::int64_t delta) { return SetPos2(m_pos2 + delta); }
  std::int64_t GetPos2() const { return m_pos2; }
  const CKeloScaledRangeValue& GetRange2() const { return m_range2; }
  CKeloProgressCtrl& ProgressCtrl2() { return m_progress2; }

 protected:
  bool OnInitDialog() override;

 private:
  CKeloProgressCtrl m_progress2;
  kwin::CStatic m_message2;
  CKeloScaledRangeValue m_range2;
  std::int64_t m_pos2 = 0;
  std::u16string m_messageText2;
  bool m_pathEllipsis2 = false;
};

}  // namespace Kelo
