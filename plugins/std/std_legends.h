#pragma once
// The std module's three terrain legends (land use, GLCC land use,
// elevation): built once at creation, shown in the UI manager's legend pane
// while their colouring is visible in some split pane of the view (checked
// on every idle update), and fed back into the view when a legend is edited.
#include <cstdint>

#include "draw/gl_view.h"
#include "kernel/data/legend_value.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/xml/resource_mgr.h"
#include "ui/graph/legend_connector.h"
#include "ui/graph/legend_setting_dialog.h"
#include "ui/property/property_value_typed.h"

namespace std_plugin {

class CStdModule;
class std_legends;

// What the legend pane calls when a legend is made active or edited; the
// setting dialog edits the attribute field of the legend's value type, in
// colours only.
class std_legend_notify : public Kelo::IKeloPropertyLegendNotify {
 public:
  std_legend_notify(Kelo::KeloLegendValueType type, const char16_t* field) : m_type(type), m_field(field) {}
  virtual void OnChangeActive(const Kelo::CLegendValue& legend) = 0;
  virtual void OnChangeLegend(const Kelo::CLegendValue& legend) { OnChangeActive(legend); }
  virtual void OnClicked() {}

  void OnChangeActive(Kelo::CKeloPropertyLegendValue& value) override { OnChangeActive(*value); }
  bool OnBeginSetting(Kelo::CKeloPropertyLegendValue&, Kelo::CKeloLegendSettingDialog& dialog) override {
    dialog.set_field_name(m_type, m_field);
    dialog.set_pattern_type(Kelo::CKeloLegendSettingDialog::pattern_color);
    return true;
  }
  void OnChangeLegend(Kelo::CKeloPropertyLegendValue& value) override { OnChangeLegend(*value); }
  void OnClicked(Kelo::CKeloPropertyLegendValue&) override { OnClicked(); }

 protected:
  ~std_legend_notify() = default;

 private:
  Kelo::KeloLegendValueType m_type;
  const char16_t* m_field;
};

// One legend as the module holds it: its name, the legend value and the
// notification object; its connector is what the legend pane shows.
class std_legend_sink : public Kelo::CKeloLegendConnectorSinkImpl {
 public:
  std_legend_sink(std_legend_notify& notify, const CKeloString& name, Kelo::CKeloPropertyLegendValue& legend)
      : Kelo::CKeloLegendConnectorSinkImpl(&notify, name, &legend), m_notify(notify), m_name(name), m_legend(legend) {}
  const CKeloString& name() const { return m_name; }
  Kelo::CLegendValue& legend() const { return *m_legend; }
  std_legend_notify& notify() const { return m_notify; }

 private:
  std_legend_notify& m_notify;
  CKeloString m_name;
  Kelo::CKeloPropertyLegendValue& m_legend;
};

class std_legends {
 public:
  enum : std::uint32_t { landuse_bit = 1, glcc_bit = 2, elevation_bit = 4 };
  // Display flag of the elevation colouring; land-use kinds of a pane.
  static constexpr std::uint32_t elevation_flag = 0x800000;
  static constexpr int kind_glcc = 5, kind_landuse100 = 9, kind_landuse10 = 12;
  using sink_ptr = Kelo::intrusive_ptr<std_legend_sink>;

  explicit std_legends(CStdModule& module);
  ~std_legends();
  std_legends(const std_legends&) = delete;
  std_legends& operator=(const std_legends&) = delete;

  // Land use, GLCC, then elevation; the elevation colours go to the view.
  void Build(Kelo::glview* view, const Kelo::resource_mgr& texts);
  // The idle update: adds the legends of newly visible colourings, then
  // removes those of colourings no longer visible.
  void Update(Kelo::glview* view);
  // Takes every shown legend out of the pane (before the module goes: the
  // sinks refer to its legend values).
  void RemoveAll();
  // The bits of the colourings visible in the view now.
  static std::uint32_t VisibleFlags(const Kelo::glview& view);
  std::uint32_t shown() const { return m_shown; }

  Kelo::CLegendValue& landuse() { return *m_landuse; }
  Kelo::CLegendValue& glcc() { return *m_glcc; }
  Kelo::CLegendValue& elevation() { return *m_elevation; }
  const sink_ptr& sink(std::uint32_t bit) const;

  // The land-use legend's colours into the view's colour table (written
  // only when an entry changed); the elevation legend's stops to the view.
  static void ApplyLanduseColors(Kelo::glview& view, const Kelo::CLegendValue& legend, bool glcc);
  static void ApplyElevationColors(Kelo::glview& view, const Kelo::CLegendValue& legend);

 private:
  class landuse_notify : public std_legend_notify {
   public:
    explicit landuse_notify(std_legends& owner)
        : std_legend_notify(Kelo::legend_value_uint8, u"code"), m_owner(owner) {}
    using std_legend_notify::OnChangeActive;
    void OnChangeActive(const Kelo::CLegendValue& legend) override;

   private:
    std_legends& m_owner;
  };
  class elevation_notify : public std_legend_notify {
   public:
    explicit elevation_notify(std_legends& owner)
        : std_legend_notify(Kelo::legend_value_double, u"elevation"), m_owner(owner) {}
    using std_legend_notify::OnChangeActive;
    void OnChangeActive(const Kelo::CLegendValue& legend) override;

   private:
    std_legends& m_owner;
  };

  CStdModule& m_module;
  landuse_notify m_landuseNotify{*this};
  elevation_notify m_elevationNotify{*this};
  Kelo::CKeloPropertyLegendValue m_landuse;
  Kelo::CKeloPropertyLegendValue m_glcc;
  Kelo::CKeloPropertyLegendValue m_elevation;
  sink_ptr m_sinks[3];
  std::uint32_t m_shown = 0;
};

}  // namespace std_plugin
