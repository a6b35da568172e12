#include "platform/ui/toolkit_language.h"

#include <wx/translation.h>

#include <libintl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

// The base library's own lookup in its catalog (exported, not declared in
// its public headers).
extern "C" const char* glib_gettext(const char* text);

namespace kwin {

namespace {

bool plain_c(const char* locale) { return !locale || !std::strcmp(locale, "C") || !std::strcmp(locale, "POSIX"); }

bool same(const char16_t* a, const char16_t* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

}  // namespace

const char* ToolkitLanguageOf(const char16_t* code) {
  if (!code) return nullptr;
  if (same(code, u"JPN")) return "ja";
  if (same(code, u"ENG")) return "en";
  return nullptr;
}

// The base library's catalog of some systems lacks texts the toolkit
// shows (the units of file sizes): the program carries it complete. The
// library binds its catalog itself on the first text it translates, after
// which ours must come: a lookup now has it bind first.
static void UseOwnCatalogs(const char* language, const std::string& catalogs) {
  const std::string file = catalogs + "/" + language + "/LC_MESSAGES/glib20.mo";
  if (catalogs.empty() || ::access(file.c_str(), R_OK) != 0) return;
  glib_gettext("");
  bindtextdomain("glib20", catalogs.c_str());
}

void UseToolkitLanguage(const char16_t* code, const std::string& catalogs) {
  const char* language = ToolkitLanguageOf(code);
  if (!language) return;
  const char* now = std::setlocale(LC_MESSAGES, nullptr);
  const std::string messages = now ? now : "C";
  if (!std::strcmp(language, "en")) {
    // The toolkit's texts are written in English: untranslated is English.
    if (plain_c(messages.c_str())) return;
    unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    return;
  }
  // gettext takes LANGUAGE before the locale's own language, but not under
  // the plain C locale, whose messages it never translates. Setting the
  // locale again also drops the translations it has looked up so far.
  setenv("LANGUAGE", language, 1);
  std::setlocale(LC_MESSAGES, plain_c(messages.c_str()) ? "C.UTF-8" : messages.c_str());
  UseOwnCatalogs(language, catalogs);
  // The toolkit library's own labels (stock buttons of choosers and boxes).
  auto* translations = new wxTranslations;
  translations->SetLanguage(wxString::FromAscii(language));
  translations->AddStdCatalog();
  wxTranslations::Set(translations);
}

}  // namespace kwin
