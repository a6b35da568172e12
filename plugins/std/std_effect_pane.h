#pragma once
// The effect settings pane: a docked pane of the main frame holding a sheet
// (the page list on the left, a drawn title band over the current page, an
// apply button) with two pages, transport and weather. The pages exchange
// their check boxes with the logic of std_effects.h; applying hands the
// choices to the view and starts or pauses the module's vehicle timer.
#include <cstdint>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "platform/ui/image_list.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/list_ctrl.h"
#include "plugins/std/std_effects.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/kelo_pane.h"
#include "ui/controls/mem_dc.h"

namespace kwin {
class CCmdUI;
}

namespace std_plugin {

class CStdModule;
class CEffectSettingSheet;

// Registers the pane's dialog templates once.
void register_effect_dialogs();

class CEffectSettingPage : public Kelo::CKeloDialog {
 public:
  CEffectSettingPage(CStdModule& module, unsigned templateId, unsigned titleText, int image);

  // Whether the page's values may be applied now.
  virtual bool CanApply() = 0;
  // Hands the page's values to the view.
  virtual void Apply() = 0;
  // Puts the current state into the page's controls.
  virtual void Refresh() = 0;

  // Makes the page's window in the sheet; false when it was not made.
  bool CreatePage(CEffectSettingSheet& sheet);
  const CKeloString& Title() const { return m_title; }
  int Image() const { return m_image; }
  unsigned TemplateId() const { return m_templateId; }

 protected:
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::DWORD CreationStyle(kwin::DWORD style) const override;
  // Any change on the page may be applied.
  void EnableApply();

  CStdModule& m_module;
  CEffectSettingSheet* m_sheet = nullptr;

 private:
  unsigned m_templateId;
  CKeloString m_title;
  int m_image;
};

class CEffectSettingTransportPage : public CEffectSettingPage {
 public:
  explicit CEffectSettingTransportPage(CStdModule& module);
  ~CEffectSettingTransportPage() override;

  bool CanApply() override { return m_settings.CanApply(); }
  void Apply() override;
  void Refresh() override;

  // Appends a row for the vehicle: its route's name and its own.
  void AddVehicle(const Kelo::intrusive_ptr<Kelo::transport_vehicle>& vehicle);
  // Takes the sample's transport manager and its show and move flags.
  void Attach(CVehicleSample& sample);

  // The page's commands ("effectTransportGoto" and the ride range); false
  // for any other command.
  bool OnCmdMsg(unsigned id);
  bool OnUpdateCmdUI(kwin::CCmdUI& ui);
  // The vehicle of the first selected row; null when none is selected.
  Kelo::transport_vehicle* SelectedVehicle();

  CEffectTransportSettings& settings() { return m_settings; }
  kwin::CListCtrl& vehicles() { return m_list; }
  int m_show = 1, m_move = 0;  // the check boxes

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  const Kelo::CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void SyncSelection();

  CEffectTransportSettings m_settings;
  CVehicleSample* m_sample = nullptr;
  kwin::CListCtrl m_list;
};

class CEffectSettingWeatherPage : public CEffectSettingPage {
 public:
  explicit CEffectSettingWeatherPage(CStdModule& module);

  bool CanApply() override { return m_settings.CanApply(); }
  void Apply() override;
  void Refresh() override;

  CEffectWeatherSettings& settings() { return m_settings; }
  kwin::CComboBox& presets() { return m_combo; }
  int m_rain = 0, m_snow = 0, m_animation = 0;  // the check boxes

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  const Kelo::CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;

 private:
  CEffectWeatherSettings m_settings;
  kwin::CComboBox m_combo;
};

class CEffectSettingSheet : public Kelo::CKeloDialog {
 public:
  explicit CEffectSettingSheet(CStdModule& module);
  ~CEffectSettingSheet() override;

  // Makes the page's window and appends its row to the page list.
  bool AddPage(CEffectSettingPage& page);
  // Shows page i (a row of the list) in the page area, hides the others
  // and draws the band for it; -1 shows none.
  void ShowPage(int index);
  int CurrentPage() const { return m_current; }
  const std::vector<CEffectSettingPage*>& Pages() const { return m_pages; }
  // Asks every page whether it may apply, then applies them all in list
  // order; false (nothing applied) when one refuses.
  bool ApplyAll();
  void EnableApply(bool enable);
  bool ApplyEnabled() const;

  kwin::CListCtrl& PageList() { return m_list; }
  // The drawn title band.
  const Kelo::CKeloMemDC& Band() const { return m_band; }

 protected:
  bool OnInitDialog() override;
  bool OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  kwin::DWORD CreationStyle(kwin::DWORD style) const override;
  const Kelo::CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  kwin::RECT ItemRect(unsigned id) const;
  void PlacePages();
  void DrawBand(int index);
  void Paint();

  CStdModule& m_module;
  Kelo::CKeloMemDC m_band;
  kwin::CImageList m_images;
  kwin::CListCtrl m_list;
  std::vector<CEffectSettingPage*> m_pages;
  int m_current = -1;
};

class CEffectSettingPane : public Kelo::CKeloDockablePane {
 public:
  explicit CEffectSettingPane(CStdModule& module);
  ~CEffectSettingPane() override;

  CEffectSettingSheet& sheet() { return m_sheet; }
  CEffectSettingTransportPage& transport() { return m_transport; }
  CEffectSettingWeatherPage& weather() { return m_weather; }

 protected:
  bool OnCreate() override;
  void OnSize(const kwin::SIZE& size) override;

 private:
  CEffectSettingSheet m_sheet;
  CEffectSettingTransportPage m_transport;
  CEffectSettingWeatherPage m_weather;
};

}  // namespace std_plugin
