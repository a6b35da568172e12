/*
 * Breaks text into lines that fit a width, adding breaks only where a phrase ends. Each stretch
 * between line feeds is wrapped on its own: it is cut into phrases, which are joined greedily for
 * as long as the line, measured as it will be shown, still fits.
 */
#include "ui/controls/phrase_wrap.h"

#include <vector>

namespace Kelo {

namespace {

constexpr char16_t phrase_mark = u'\u200B';

bool ends_phrase(char16_t c) { return c == u' ' || c == phrase_mark || c == u'\u3001' || c == u'\u3002'; }

// The line as shown: without the marks and without blanks at its end.
std::u16string shown(const std::u16string& line) {
  std::u16string out;
  for (char16_t c : line)
    if (c != phrase_mark) out.push_back(c);
  while (!out.empty() && out.back() == u' ') out.pop_back();
  return out;
}

std::u16string wrap_paragraph(const std::u16string& text, int width,
                              const std::function<int(const std::u16string&)>& measure) {
  std::vector<std::u16string> phrases(1);
  for (char16_t c : text) {
    phrases.back().push_back(c);
    if (ends_phrase(c)) phrases.emplace_back();
  }
  std::u16string out, line;
  for (const std::u16string& phrase : phrases) {
    // Text that ends with a phrase end leaves an empty last phrase, which must not start a line.
    if (phrase.empty()) continue;
    const std::u16string longer = line + phrase;
    // With one unit per character and width 5, "ab cd ef" gives "ab cd" and "ef": the blank after
    // "cd" is not measured.
    if (line.empty() || measure(shown(longer)) <= width) {
      line = longer;
      continue;
    }
    out += shown(line) + u'\n';
    line = phrase;
  }
  return out + shown(line);
}

}  // namespace

std::u16string wrap_at_phrases(const std::u16string& text, int width,
                               const std::function<int(const std::u16string&)>& measure) {
  std::u16string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(u'\n', start);
    out += wrap_paragraph(text.substr(start, end == std::u16string::npos ? end : end - start), width, measure);
    if (end == std::u16string::npos) return out;
    out += u'\n';
    start = end + 1;
  }
}

}  // namespace Kelo
