#pragma once
// The display page of the configuration dialog: one property item over the
// 3-D view's display record, the UI manager's wide-pane markers, the
// measuring line styles, the user copyright, the legend font size and the
// user-interface language. Values reach their owners only on apply.
#include <vector>

#include "kernel/data/view3d.h"
#include "ui/framework/property_page.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/graph/shape_property_values.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/property_item.h"

namespace std_plugin {

class CStdModule;
class CStdSettings;
class StdDisplayPropertyPage;

class CDisplayPropertyItemImpl : public Kelo::CKeloPropertyItemImpl {
 public:
  // Show-flag bits the page leaves as they were.
  static constexpr std::uint32_t kept_flags = 0xEF82BCC1u;

  explicit CDisplayPropertyItemImpl(StdDisplayPropertyPage* page);

  // The languages offered and the one in use; the values from the records.
  void Fill(const Kelo::view3d_display_params& view, const CStdSettings& settings, const Kelo::WidePanePrefs& wide,
            const std::vector<CKeloString>& languages, const CKeloString& current_language);
  // Writes the values into the records; true when the language chosen
  // differs from the stored choice and from the language in use (the
  // restart message is due).
  bool Store(Kelo::view3d_display_params& view, CStdSettings& settings, Kelo::WidePanePrefs& wide,
             const CKeloString& current_language);

  const char16_t* TagName() const override { return u"DisplayProperty"; }
  void OnPropBeforeEdit(const Kelo::CKeloPropertyExchange& px) override;
  void OnPropAfterEdit(const Kelo::CKeloPropertyExchange& px) override;
  bool OnPropValidate(const Kelo::CKeloPropertyExchange& px) override;
  CKeloString RangePrompt(const Kelo::CKeloPropertyExchange& px);
  bool OnPropIsVisible(const Kelo::CKeloPropertyExchange& px) override;
  bool OnPropIsEnabled(const Kelo::CKeloPropertyExchange& px) override;

  Kelo::CKeloPropertyBool showCelestialGrid, showStars, showSol, showConstellations, showConstellationNames,
      showAtmosphere, showSunsetEffect, showClouds, showUndergroundGrid;
  Kelo::CKeloPropertyBool cloudSettingShowLarge, cloudSettingShowDetail;
  Kelo::CKeloPropertyUint cloudSettingQuantity;
  Kelo::CKeloPropertyBool showLocationPanel;
  Kelo::CKeloPropertySelectableInt showCompassPanel{-1};
  Kelo::CKeloPropertyBool showOperationPanel, showScalePanel, showClockPanel;
  Kelo::CKeloShapePropertyColor bowelColor, viewPointColor;
  Kelo::CKeloShapePropertyLineStyle measureDistanceLineStyle, measureAreaLineStyle;
  Kelo::CKeloPropertyBool showAnimation, syncMode, mouseUpDownMode;
  Kelo::CKeloPropertySelectableInt lightSetting;
  Kelo::CKeloPropertyDouble lightYaw, lightPitch;
  Kelo::CKeloPropertyUint buildingInvisibleLevel, buildingVisibleLevel, buildingHeight;
  Kelo::CKeloShapePropertyColor widePaneViewPointColor, widePaneEyePointColor;
  Kelo::CKeloShapePropertyLineStyle widePaneViewRangeLineStyle;
  Kelo::CKeloPropertyString userCopyright;
  Kelo::CKeloPropertySelectableInt legendFontSize;
  Kelo::CKeloPropertyList uiLanguage;

  std::uint32_t enableFlags = 0;
  const CKeloString& storedLanguage() const { return m_storedLanguage; }

 private:
  StdDisplayPropertyPage* m_page;
  std::vector<Kelo::CKeloPropertyListItem> m_languages;
  CKeloString m_storedLanguage;

  KELO_DECLARE_PROPERTY_MAP()
};

class StdDisplayPropertyPage : public Kelo::CKeloPropertyPage {
 public:
  explicit StdDisplayPropertyPage(CStdModule* module);
  ~StdDisplayPropertyPage() override;

  CKeloString GetPageCaption() const override;
  unsigned GetDialogTemplateId() const override;
  const Kelo::resource_mgr* GetResourceMgr() const override;
  void OnApply() override;

  Kelo::CKeloPropertyCtrl& grid() { return m_grid; }
  const Kelo::intrusive_ptr<CDisplayPropertyItemImpl>& item() const { return m_item; }
  // Shows the edited item again, so dependent rows follow at once.
  void RefreshItem();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(kwin::CDataExchange* dx) override;
  const Kelo::CKeloLayoutMgr::LayoutInfo& GetLayoutInfo() const override;
  // The restart note after a language change; tests replace it.
  virtual void ShowLanguageNote(const CKeloString& text);

 private:
  CStdModule* m_owner;
  Kelo::intrusive_ptr<CDisplayPropertyItemImpl> m_item;
  Kelo::CKeloPropertyCtrl m_grid;
};

// The legend font sizes offered (tenths of a point, ended by a null text).
const Kelo::KeloPropertyLabelText* legend_font_size_labels();

}  // namespace std_plugin
