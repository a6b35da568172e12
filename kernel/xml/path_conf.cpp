// Configuration paths: program, configuration, language and per-user folders.
#include "kernel/xml/path_conf.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/startup.h"
#include "kernel/foundation/text_file.h"
#include "kernel/xml/resource_mgr.h"

#ifndef KELO_GIT_COMMIT_ID
// Used when the build does not define the macro. A definition must be a string literal, because
// GetGitCommitID joins it to another literal.
#define KELO_GIT_COMMIT_ID "0000000000000000000000000000000000000000"
#endif
#ifndef KELO_GIT_COMMIT_DATE
#define KELO_GIT_COMMIT_DATE "1970-01-01 00:00:00 +0000"
#endif

namespace Kelo {

// Constructed ahead of the library's start-up table, whose steps 13 and 14
// set them up and tear them down.
__attribute__((init_priority(200))) pathname CPathConf::g_confPath;
__attribute__((init_priority(200))) pathname CPathConf::g_langPath;
__attribute__((init_priority(200))) std::vector<CKeloString> CPathConf::g_uiLanguages;

namespace {

char16_t g_langCode[CPathConf::LANG_CODE_LEN + 1] = u"JPN";
bool g_compatMode = false;
bool g_compatModeInitialized = false;

// This platform's separator; per-user folders are "Tarvel/" under the XDG
// folders, and so is the documents folder.
constexpr char16_t sep = u'/';
constexpr const char16_t* app_fragment = u"Tarvel/";
constexpr const char16_t* documents_fragment = u"Tarvel/";

// A folder ends with exactly one separator: one already there stays, a run
// of them becomes one.
pathname as_folder(pathname path) {
  if (path.empty()) return path;
  const CKeloString& s = path.string();
  const int n = s.GetLength();
  // "a/b/" is returned as it is, while "a/b" and "a/b//" both become "a/b/" below. The n == 1 test
  // keeps a lone "/" and avoids reading before the start of the string.
  if (n >= 1 && pathname::is_sepchar(s[n - 1]) && (n == 1 || !pathname::is_sepchar(s[n - 2]))) return path;
  path.remove_trail_sepchars();
  path.append(sep);
  return path;
}

pathname full_folder(const pathname& path) {
  pathname full = path.get_full_pathname();
  return as_folder(full.empty() ? path : full);
}

// A file in the language folder wins over one of the same name in the configuration folder. The
// latter path is returned without a test, so it may name a file that does not exist. Both folders
// must end with a separator, since the name is simply appended.
pathname lookup(const pathname& conf, const pathname& lang, const char16_t* name) {
  if (!lang.empty()) {
    pathname candidate = lang + name;
    if (candidate.exists() && !candidate.is_directory()) return candidate;
  }
  return conf + name;
}

// Reads g_langCode, so the language has to be set first. For the module folder /opt/x/bin/ and JPN
// the path starts out as /opt/x/bin/../lang/JPN/.
pathname lang_folder(const pathname& module) {
  pathname lang = module;
  lang.append_format(u"../lang/%s/", g_langCode);
  return full_folder(lang);
}

}  // namespace

pathname CPathConf::ExecutableFolder() {
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return pathname();
  // readlink writes no terminating zero; its result is the length to cut the buffer to.
  exe.resize(size_t(n));
  return as_folder(pathname(from_utf8(exe)).dirname());
}

bool CPathConf::Init(xml::LoadErrorInfo& error, const char16_t* config_name) {
  return Init(error, config_name, ExecutableFolder());
}

// The order of steps matters. The module folder comes first because the other folders derive from
// it or fall back to it. The default configuration must be loaded before the list of offered
// languages is read, and that list before the system's language is matched against it. The
// language folder is built only after the code is set.
bool CPathConf::Init(xml::LoadErrorInfo& error, const char16_t* config_name, const pathname& module_folder) {
  error.clear();
  m_modulePath = module_folder.empty() ? module_folder : as_folder(module_folder);
  m_confPath = full_folder(m_modulePath + u"../conf/");
  m_applicationPath = GetSpecialFolder(GetAppPathCSIDL(), false, false);
  m_documentPath = GetSpecialFolder(shell_folder::personal, false, true);
  // Not created here, so this folder may be missing.
  m_programDataPath = GetSpecialFolder(shell_folder::common_appdata, true, false);
  const char16_t* name = config_name ? config_name : u"";
  m_defaultConfigFile = m_confPath + name;
  m_userConfigFile = m_applicationPath + name;

  // A document that is there but does not load stops the start-up with its
  // error; a user document is never replaced by an empty one then.
  if (m_defaultConfigFile.is_regular_file() &&
      !m_defaultConfig.loadDocument(m_defaultConfigFile, &error, false, true, u"configuration"))
    return false;
  if (m_userConfigFile.is_regular_file()) {
    if (!m_userConfig.loadDocument(m_userConfigFile, &error, false, true, u"configuration")) return false;
  } else {
    m_userConfig.createDocument(m_userConfigFile, nullptr, u"configuration");
  }

  parse_string_list(m_defaultConfig.getString(u"settings", u"UILanguages", u"").GetString(), g_uiLanguages);

  // The user's choice comes first, then the default configuration, then the system. Only an empty
  // value moves on to the next source: a code that SetUILanguageCode refuses leaves the current
  // language in place.
  CKeloString code = m_userConfig.getString(u"settings", u"UILanguage", u"");
  if (code.IsEmpty()) code = m_defaultConfig.getString(u"settings", u"UILanguage", u"");
  if (code.IsEmpty()) code = GetUILanguageFromSystem();
  SetUILanguageCode(code.IsEmpty() ? nullptr : code.GetString());
  // Outside text in a legacy code page is that of the chosen language,
  // whatever the system's locale.
  if (const int legacy = LegacyCodePage(GetUILanguageCode())) set_legacy_text_code_page(legacy);

  m_langPath = lang_folder(m_modulePath);
  // Copies the folders into the static members, so that GetLangSpecificConfigFileName works
  // without a CPathConf object.
  InitLangSpecificConfigPath(m_confPath, m_langPath);
  return resource_mgr::initialize_instances(&error);
}

void CPathConf::Close() {
  if (!m_userConfigFile.empty() && m_userConfig.is_modified()) {
    // The modified mark is cleared only after a successful save. Saving must come before the
    // configurations are replaced by empty ones below.
    if (m_userConfig.saveDocument(m_userConfigFile, nullptr)) m_userConfig.modify(false);
  }
  m_userConfig = xml::CConfiguration();
  m_defaultConfig = xml::CConfiguration();
  resource_mgr::cleanup_instances();
}

pathname CPathConf::LangSpecificConfigFileName(const char16_t* name) const {
  return lookup(m_confPath, m_langPath, name);
}

pathname CPathConf::GetSpecialFolder(int folder_id, bool do_not_create, bool documents) const {
  pathname folder = pathname::get_special_folder(folder_id);
  // The module folder stands in when the system names no such folder, and again below when the
  // folder cannot be created.
  if (folder.empty()) return m_modulePath;
  folder = as_folder(folder);
  folder.append(documents ? documents_fragment : app_fragment);
  if (do_not_create) return folder;
  if (!folder.is_directory()) folder.mkdirheir();
  // The folder is tested again instead of relying on the result of mkdirheir, so one that another
  // process created in the meantime is accepted too.
  return folder.is_directory() ? folder : m_modulePath;
}

const char16_t* CPathConf::GetUILanguageCode() { return g_langCode; }

bool CPathConf::SetUILanguageCode(const char16_t* code) {
  if (!code) return false;
  // A code that is too short fails at its terminating zero, which lies below u'A', so nothing past
  // its end is read. Lower case such as "jpn" is refused at the first letter.
  for (int i = 0; i < LANG_CODE_LEN; ++i)
    if (code[i] < u'A' || code[i] > u'Z') return false;
  if (code[LANG_CODE_LEN] != 0) return false;
  std::memcpy(g_langCode, code, sizeof(char16_t) * (LANG_CODE_LEN + 1));
  return true;
}

int CPathConf::LegacyCodePage(const char16_t* code) {
  // A string_view must not be built from a null pointer, so null is treated as an empty code and
  // gives 0, for which Init leaves the legacy code page alone.
  const std::u16string_view language = code ? code : u"";
  if (language == u"JPN") return 932;
  if (language == u"ENG") return 1252;
  return 0;
}

const std::vector<CKeloString>& CPathConf::UILanguageList() { return g_uiLanguages; }

bool CPathConf::InitLangSpecificConfigPath(const pathname& conf_path, const pathname& lang_path) {
  // Only the configuration folder is required; with an empty language folder, lookup goes straight
  // to the configuration folder.
  if (conf_path.empty()) return false;
  g_confPath = as_folder(conf_path);
  g_langPath = as_folder(lang_path);
  return true;
}

// Sets the static folders from the executable's place without loading any configuration, so the
// language folder follows whatever code is set at the time.
bool CPathConf::InitDefaultConfigPath() {
  const pathname module = ExecutableFolder();
  return InitLangSpecificConfigPath(full_folder(module + u"../conf"), lang_folder(module));
}

pathname CPathConf::GetLangSpecificConfigFileName(const char16_t* name) {
  // Before the folders are set, the name is returned as given.
  if (g_confPath.empty() && g_langPath.empty()) return pathname(name);
  return lookup(g_confPath, g_langPath, name);
}

bool CPathConf::IsCompatPath() {
  // The marker file is looked for once and the answer kept, so adding or removing it later has no
  // effect on the running process.
  if (!g_compatModeInitialized) {
    pathname marker = pathname(from_utf8(kelobase_module_path())).dirname();
    marker.append_component(u"appcompat.path", sep);
    g_compatMode = marker.exists();
    g_compatModeInitialized = true;
  }
  return g_compatMode;
}

int CPathConf::GetAppPathCSIDL() { return IsCompatPath() ? shell_folder::appdata : shell_folder::local_appdata; }

const char16_t* CPathConf::GetAppPathFragment() { return app_fragment; }

const char16_t* CPathConf::GetUILanguageFromSystem() {
  // The user's message language stands in for the system's language id.
  const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  const char* locale = nullptr;
  for (const char* n : names) {
    const char* v = std::getenv(n);
    // The first variable that is set and not empty decides alone: LC_ALL=C with LANG=ja_JP.UTF-8
    // gives ENG.
    if (v && *v) {
      locale = v;
      break;
    }
  }
  const bool japanese = locale && std::strncmp(locale, "ja", 2) == 0;
  const char16_t* code = japanese ? u"JPN" : u"ENG";
  // A language that is not offered gives null, and so does an empty list, which is why Init fills
  // the list before calling this.
  for (const CKeloString& offered : g_uiLanguages)
    if (offered == code) return code;
  return nullptr;
}

// Joining the u"" literal to the macro's narrow one makes the whole literal char16_t.
const char16_t* GetGitCommitID() { return u"" KELO_GIT_COMMIT_ID; }
const char16_t* GetGitCommitDate() { return u"" KELO_GIT_COMMIT_DATE; }

namespace startup {

void build_conf_paths() {
  CPathConf::g_confPath.clear();
  CPathConf::g_langPath.clear();
}
void teardown_conf_paths() { build_conf_paths(); }
void build_ui_languages() { CPathConf::g_uiLanguages.clear(); }
void teardown_ui_languages() { CPathConf::g_uiLanguages.clear(); }

}  // namespace startup

}  // namespace Kelo
