#pragma once
// CLogMessageDialog: the messages of a log buffer, one row per message with
// an icon for its type, in a virtual list, with one or two buttons whose
// results the caller chooses (OK, or Ignore and OK).
#include "platform/ui/dc.h"
#include "platform/ui/list_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloLogBuffer;

class KELOVIEW_API CLogMessageDialog : public CKeloDialog {
 public:
  enum : unsigned { IDD = 2018, IDC_LIST = 3035, IDC_BUTTON1 = 3124, IDC_BUTTON2 = 3125 };
  // Texts of the two buttons in the library's resources.
  enum : unsigned { text_ok = 362, text_ignore = 363 };

  CLogMessageDialog(CKeloLogBuffer* buffer, kwin::UINT buttons, wxWindow* parent = nullptr);
  ~CLogMessageDialog() override;

  // The result of each button; -1 when the button is not used.
  int ButtonResult(int index) const { return index >= 0 && index < 2 ? m_results[index] : -1; }
  kwin::CListCtrl& List() { return m_list; }

  // The widest of the texts measured in dc's font.
  static int WidestText(kwin::CDC& dc, const CKeloLogBuffer& buffer);

  void DoDataExchange(kwin::CDataExchange* dx) override;
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  const CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  static const CKeloLayoutMgr::LayoutData m_layoutData[];
  static const CKeloLayoutMgr::LayoutInfo m_layoutInfo;

 private:
  kwin::UINT m_buttons;
  kwin::CListCtrl m_list;
  CKeloLogBuffer* m_buffer;
  int m_results[2] = {-1, -1};
};

}  // namespace Kelo
