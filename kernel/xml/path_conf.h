#pragma once
// Kelo::CPathConf: where the programs find their files. The program's folder,
// the shared configuration folder "../conf/" beside it, the folder of the
// user-interface language "../lang/<CODE>/", and the per-user folders. Loads
// the installation's and the user's copy of the application configuration and
// from them chooses the language.
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/configuration.h"

namespace Kelo {

class KELOBASE_API CPathConf {
 public:
  static constexpr int LANG_CODE_LEN = 3;

  CPathConf() = default;
  CPathConf(const CPathConf&) = default;
  CPathConf& operator=(const CPathConf&) = default;
  ~CPathConf() = default;

  // Builds the paths, loads both configurations, settles the language and
  // loads the resource texts of every module; returns what that load returns.
  bool Init(xml::LoadErrorInfo& error, const char16_t* config_name);
  // The same for a program in the given folder (its "../conf/" and
  // "../lang/" are used). A configuration document that exists but does not
  // load fails with its error.
  bool Init(xml::LoadErrorInfo& error, const char16_t* config_name, const pathname& module_folder);
  // Saves a changed user configuration, drops both documents and the texts.
  void Close();

  xml::CConfiguration& DefaultConfig() { return m_defaultConfig; }
  xml::CConfiguration& UserConfig() { return m_userConfig; }
  const pathname& ModulePath() const { return m_modulePath; }
  const pathname& ConfPath() const { return m_confPath; }
  const pathname& ApplicationPath() const { return m_applicationPath; }
  const pathname& DocumentPath() const { return m_documentPath; }
  const pathname& ProgramDataPath() const { return m_programDataPath; }

  pathname LangSpecificConfigFileName(const char16_t* name) const;
  pathname GetSpecialFolder(int folder_id, bool do_not_create, bool documents) const;

  static const char16_t* GetUILanguageCode();
  // The legacy code page of an interface language, that of outside text
  // without a declared encoding: 932 for Japanese, 1252 for English; 0 for a
  // language without one here.
  static int LegacyCodePage(const char16_t* code);
  static bool SetUILanguageCode(const char16_t* code);
  static const std::vector<CKeloString>& UILanguageList();
  static bool InitLangSpecificConfigPath(const pathname& conf_path, const pathname& lang_path);
  static bool InitDefaultConfigPath();
  static pathname GetLangSpecificConfigFileName(const char16_t* name);
  static bool IsCompatPath();
  static int GetAppPathCSIDL();
  static const char16_t* GetAppPathFragment();

  // The folder of the running program (not of the kernel library), with one
  // trailing separator.
  static pathname ExecutableFolder();

  static pathname g_confPath;
  static pathname g_langPath;
  static std::vector<CKeloString> g_uiLanguages;

 private:
  static const char16_t* GetUILanguageFromSystem();

  xml::CConfiguration m_defaultConfig;
  xml::CConfiguration m_userConfig;
  pathname m_modulePath;
  pathname m_confPath;
  pathname m_langPath;
  pathname m_applicationPath;
  pathname m_documentPath;
  pathname m_programDataPath;
  pathname m_defaultConfigFile;
  pathname m_userConfigFile;
};

// The source revision the kernel was built from and its date
// ("YYYY-MM-DD hh:mm:ss +hhmm").
KELOBASE_API const char16_t* GetGitCommitID();
KELOBASE_API const char16_t* GetGitCommitDate();

namespace startup {
void build_conf_paths();
void teardown_conf_paths();
void build_ui_languages();
void teardown_ui_languages();
}  // namespace startup

}  // namespace Kelo
