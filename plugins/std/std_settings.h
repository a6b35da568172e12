#pragma once
// CStdSettings: every value of the std plug-in a user can adjust or a site
// configures. Read once when the module is created (Load) from the user and
// default configurations and the global resources' online maps; the user's
// part is written back once, when the module is destroyed (Save).
#include <cstdint>
#include <vector>

#include "kernel/data/view3d.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/geo/latlon.h"
#include "kernel/xml/config_helper.h"
#include "kernel/xml/configuration.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/controls/profile_data.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/map/make_movie.h"

namespace Kelo {
class CKeloModuleMgr;
}

namespace std_plugin {

class CStdModule;

// The KML icon folder as a folder setting of the configuration dialog:
// applying it also points the KML documents' local icons there.
class CKmlFolderData : public Kelo::CKeloFolderData {
 public:
  explicit CKmlFolderData(Kelo::pathname& bound);
  void Apply() override;
};

// Where the settings come from: the three documents and the program's
// folder (help files and the icon folder are resolved against it).
struct settings_sources {
  Kelo::xml::CConfiguration* user = nullptr;
  const Kelo::xml::CConfiguration* defaults = nullptr;
  const Kelo::xml::CConfiguration* global = nullptr;
  Kelo::pathname module_path;
};

class CStdSettings {
 public:
  static constexpr unsigned help_file_count = 9;
  static constexpr std::size_t max_online_maps = 8;
  // Image indices of online-map commands in the module's image list.
  static constexpr int online_map_default_image = 46;
  // Enable-flag bits the view keeps to itself: not taken from the file on
  // loading; with bit 0 also not stored.
  static constexpr std::uint32_t view_enable_bits = 0x7C4, unsaved_enable_bits = 0x7C5;
  static constexpr double default_legend_font_size = 10.5;

  struct OnlineMap {
    CKeloString url;
    CKeloString caption;
    CKeloString guidanceText;
    std::int32_t image = online_map_default_image;
    std::int32_t minLevel = 0;
    std::int32_t maxLevel = 30;

    // The element's attributes by the list's rules; false when the element
    // has no url or no caption.
    bool Read(const Kelo::dom::node& element);
    // The template with %z (level), %Z (level + 1), %b and %l (latitude and
    // longitude in degrees) replaced; the level is clamped to the entry's.
    CKeloString FormatUrl(const Kelo::latlon& position, std::int32_t level) const;
  };

  explicit CStdSettings(CStdModule* owner = nullptr);
  // The folder value is bound to this record's field.
  CStdSettings(const CStdSettings&) = delete;
  CStdSettings& operator=(const CStdSettings&) = delete;
  // Takes the folder value out of the UI manager it was registered with.
  ~CStdSettings();

  // Start-up reading from the application's documents.
  void Load(Kelo::view3d* view);
  void Load(const settings_sources& from, Kelo::view3d* view, Kelo::CKeloUIManager* ui, Kelo::CKeloModuleMgr* mgr);
  // Shut-down writing into the user configuration.
  void Save(Kelo::xml::CConfiguration& user, Kelo::view3d* view, Kelo::CKeloUIManager* ui);

  // The user's keys of "settings" and "folders", read from the document
  // (keys it lacks from the fallback, when given) or written into it.
  void Exchange(Kelo::xml::CConfiguration& config, bool write, const Kelo::xml::CConfiguration* fallback = nullptr);
  // The section "viewParams": the view's display record and the wide pane's.
  static void ExchangeViewParams(Kelo::xml::CConfigHelper& io, Kelo::view3d_display_params& view,
                                 Kelo::WidePanePrefs& widePane);
  // The "map" elements of "onlineMaps"; relabels the online-map commands
  // when a manager is given.
  void InitOnlineMaps(const Kelo::xml::CConfiguration& global, Kelo::CKeloModuleMgr* mgr);

  CStdModule* owner() const { return m_owner; }

  Kelo::shape_line_style measureDistanceLineStyle{0, 3, {0, 0, 255, 255}};
  Kelo::shape_line_style measureAreaLineStyle{0, 3, {0, 0, 255, 255}};
  Kelo::pathname helpFileNames[help_file_count];
  Kelo::pathname kmlIconFolder;
  Kelo::pathname kmlFolder;
  Kelo::pathname shpFolder;
  Kelo::pathname lpDataFolder;
  CKeloString initialAddress;
  bool gotoInitialFavoriteItem = true;
  bool showEffectSettingPane = false;
  bool enableShapeManager = true;
  std::vector<OnlineMap> onlineMaps;
  std::uint32_t onlineMap = 0;
  std::int32_t csvCoordinateSystemType = -1;
  std::int32_t csvCoordinateSystemZone = 0;
  std::int32_t csvFields[4] = {-1, -1, -1, -1};
  CKeloString uiLanguage;
  CKeloString defaultTextureCategory;
  std::int32_t defaultDemLevel = -1;
  // Carried for the application until it keeps them itself.
  CKeloString userCopyright;
  double legendFontSize = default_legend_font_size;
  // The movie output's last choices, which its dialog offers again (the
  // start follows the moment the view shows).
  struct MovieChoices {
    Kelo::pathname folder;  // empty: the application's documents folder
    std::uint32_t fileType = Kelo::CKeloMakeMovie::WMV;
    std::uint32_t size = Kelo::CKeloMakeMovie::size720x480;
    std::uint32_t bitRate = 2;
    std::int64_t outputLength = 10000;  // milliseconds
    std::int32_t frameRate = 30;
    std::int64_t sourceLength = 86400000;  // milliseconds
  } movie;
  // The folder setting bound to kmlIconFolder; listed by the folder page
  // once Load registered it.
  CKmlFolderData kmlIconFolderData{kmlIconFolder};

 private:
  void LoadHelpFiles(const Kelo::xml::CConfiguration& defaults, const Kelo::pathname& modulePath);
  void LoadIconFolder(const Kelo::pathname& modulePath);
  // The parts library's folders (';' between them), each resolved against
  // the module path and made absolute.
  static CKeloString PartsFolders(const CKeloString& value, const Kelo::pathname& modulePath);


  CStdModule* m_owner;
  Kelo::CKeloUIManager* m_registeredWith = nullptr;
  Kelo::CKeloModuleMgr* m_registeredMgr = nullptr;
};

}  // namespace std_plugin
