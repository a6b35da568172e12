#pragma once
// Hosted tool-bar controls of the library: Kelo::CKeloRatioCmdItem (a ratio
// field labelled with the command's caption) and Kelo::CKeloDateTimeCmdItem
// (a labelled date-and-time field). A command names them by class name in
// its registration ("CKeloRatioCmdItem", "CKeloDateTimeCmdItem").
#include <string>

#include "kernel/foundation/systime.h"
#include "ui/controls/custom_cmd_item.h"
#include "ui/controls/dms_input_ctrl.h"
#include "ui/controls/ratio_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloRatioCmdItem : public CKeloCustomCmdItem {
 public:
  bool InitItem(const command_info& info, const dom::attribute_map& attributes) override;
  kwin::SIZE ItemSize(const kwin::SIZE& available) override;
  bool CreateItem(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id) override;
  void Enable(bool enable) override;
  void SetRect(const kwin::RECT& rect) override;

  void SetRatio(float value) { m_ctrl.SetValue(value); }
  CKeloRatioCtrl& Ctrl() { return m_ctrl; }
  const std::u16string& Caption() const { return m_caption; }

 private:
  CKeloRatioCtrl m_ctrl;
  std::u16string m_caption;
};

class KELOVIEW_API CKeloDateTimeCmdItem : public CKeloCustomCmdItem {
 public:
  bool InitItem(const command_info& info, const dom::attribute_map& attributes) override;
  kwin::SIZE ItemSize(const kwin::SIZE& available) override;
  bool CreateItem(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id) override;
  void Enable(bool enable) override;
  void SetRect(const kwin::RECT& rect) override;

  void SetTime(const systime& time) { m_ctrl.set_datetime(time); }
  CKeloDateTimeCtrl& Ctrl() { return m_ctrl; }
  const std::u16string& Caption() const { return m_caption; }

 private:
  CKeloDateTimeCtrl m_ctrl;
  std::u16string m_caption;
  kwin::RECT m_rect;
};

}  // namespace Kelo
