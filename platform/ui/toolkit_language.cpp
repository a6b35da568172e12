#include "platform/ui/toolkit_language.h"

#include <wx/translation.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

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

void UseToolkitLanguage(const char16_t* code) {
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
  // The toolkit library's own labels (stock buttons of choosers and boxes).
  auto* translations = new wxTranslations;
  translations->SetLanguage(wxString::FromAscii(language));
  translations->AddStdCatalog();
  wxTranslations::Set(translations);
}

}  // namespace kwin
