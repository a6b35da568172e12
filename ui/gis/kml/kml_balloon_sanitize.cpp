/*
 * Rebuilds balloon HTML from lists of allowed elements and attributes; text between tags is
 * copied, but no tag is passed through as written. SanitizeBalloonHtml walks the text once, and at
 * each "<" skips a comment or declaration or lets read_tag split the tag into a lowercase name and
 * decoded attribute values. The tag is then dropped, dropped with its content, or written anew
 * with the attributes that pass. Addresses are judged by IsAllowedBalloonUrl and style values by
 * safe_style, both on decoded text, and what is kept is escaped again on output.
 */
#include "ui/gis/kml/kml_balloon_sanitize.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kelo::KML {
namespace {

using view = std::u16string_view;

bool is_space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool is_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
// The colon belongs to a name, so a prefixed element such as o:p is read as one name and matches
// no list entry.
bool is_name(char16_t c) { return is_letter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u':'; }
// Only ASCII letters change, one unit for one unit. SanitizeBalloonHtml relies on that when it
// uses an offset found in a lowered copy on the original text.
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

std::u16string lowered(view s) {
  std::u16string out(s);
  for (auto& c : out) c = lower(c);
  return out;
}

bool one_of(const std::u16string& name, std::initializer_list<const char16_t*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char16_t* n) { return name == n; });
}

// Formatting, lists, tables, fonts, images and links.
bool allowed_element(const std::u16string& n) {
  return one_of(n, {u"a",     u"abbr",   u"address", u"b",     u"big",    u"blockquote", u"br",      u"caption",
                    u"center", u"cite",  u"code",    u"col",   u"colgroup", u"dd",       u"del",     u"dfn",
                    u"div",   u"dl",     u"dt",      u"em",    u"font",   u"h1",         u"h2",      u"h3",
                    u"h4",    u"h5",     u"h6",      u"hr",    u"i",      u"img",        u"ins",     u"kbd",
                    u"li",    u"ol",     u"p",       u"pre",   u"q",      u"s",          u"samp",    u"small",
                    u"span",  u"strike", u"strong",  u"sub",   u"sup",    u"table",      u"tbody",   u"td",
                    u"tfoot", u"th",     u"thead",   u"tr",    u"tt",     u"u",          u"ul",      u"var",
                    u"nobr",  u"wbr"});
}

// Elements whose content is code or a document of its own: dropped whole.
bool dropped_with_content(const std::u16string& n) {
  // An element in neither this list nor the allowed one loses only its tags, and its text stays in
  // the balloon. Those named here lose the text as well.
  return one_of(n, {u"script", u"style", u"iframe", u"frameset", u"object", u"applet",
                    u"noscript", u"noframes", u"template", u"textarea", u"select", u"title", u"head", u"svg",
                    u"math"});
}

bool allowed_attribute(const std::u16string& n) {
  // Names must match in full and in lowercase, as read_tag delivers them. No event attribute is
  // listed, which is how they all drop out.
  return one_of(n, {u"href",    u"src",    u"alt",     u"title",       u"width",       u"height", u"align",
                    u"valign",  u"border", u"bgcolor", u"color",       u"face",        u"size",   u"colspan",
                    u"rowspan", u"cellpadding", u"cellspacing", u"nowrap", u"style",   u"class",  u"dir",
                    u"start",   u"type",   u"name",    u"hspace",      u"vspace",      u"span",   u"lang"});
}

// Character references decoded, as a browser would before looking at a
// scheme; unknown references stay as written.
std::u16string decode_entities(view s) {
  // The keys are lowercase because the reference is lowered before the comparison, so case does
  // not matter in the input.
  static const std::pair<const char16_t*, char16_t> named[] = {
      {u"colon", u':'}, {u"tab", u'\t'}, {u"newline", u'\n'}, {u"amp", u'&'}, {u"lt", u'<'},
      {u"gt", u'>'},    {u"quot", u'"'},  {u"apos", u'\''},    {u"sol", u'/'}, {u"nbsp", u'\u00A0'}};
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != u'&') {
      out += s[i++];
      continue;
    }
    if (i + 1 < s.size() && s[i + 1] == u'#') {
      // Browsers end a numeric reference at the first character that is no digit.
      size_t j = i + 2;
      const bool hex = j < s.size() && (s[j] == u'x' || s[j] == u'X');
      if (hex) ++j;
      const size_t digits = j;
      char32_t code = 0;
      for (; j < s.size(); ++j) {
        const char16_t c = lower(s[j]);
        const int d = c >= u'0' && c <= u'9' ? c - u'0' : hex && c >= u'a' && c <= u'f' ? c - u'a' + 10 : -1;
        if (d < 0) break;
        // Growth stops once the value passes the Unicode range, so a long run of digits cannot
        // wrap round to a small code. Normal input: "#x6A" gives 6 * 16 + 10 = 106, the letter j.
        if (code < 0x110000) code = code * (hex ? 16 : 10) + char32_t(d);
      }
      if (j > digits) {
        // One char16_t cannot hold codes from 0x10000 up, so these and zero become the replacement
        // character.
        out += code > 0 && code < 0x10000 ? char16_t(code) : u'\uFFFD';
        if (j < s.size() && s[j] == u';') ++j;
        i = j;
        continue;
      }
    } else {
      const size_t semi = s.find(u';', i);
      // The longest name, newline, puts the semicolon exactly 8 places after the ampersand.
      if (semi != view::npos && semi - i <= 8) {
        const std::u16string body = lowered(s.substr(i + 1, semi - i - 1));
        bool found = false;
        for (const auto& [name, c] : named) {
          if (body == name) {
            out += c;
            found = true;
            break;
          }
        }
        if (found) {
          i = semi + 1;
          continue;
        }
      }
    }
    // An ampersand that starts no known reference is copied alone and the scan goes on behind it.
    // Decoded characters are not scanned again, so "&amp;lt;" yields "&lt;".
    out += s[i++];
  }
  return out;
}

// Values arrive decoded, so a quote that was written as a reference is a real quote by now and
// would end the attribute if it were not escaped again.
void append_escaped_attribute(std::u16string& out, view value) {
  for (char16_t c : value) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"&quot;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      default: out += c;
    }
  }
}

struct tag {
  bool closing = false;
  bool self_closing = false;
  std::u16string name;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;  // values decoded
  size_t end = 0;                                                     // index after ">"
};

// Reads a tag at s[i] == '<'; false when it is not one (the "<" is text).
bool read_tag(view s, size_t i, tag& t) {
  // The tag is filled in as reading goes on, so after false it may hold parts and must not be
  // used. An end of text inside the tag or an unclosed quote also gives false.
  size_t p = i + 1;
  if (p < s.size() && s[p] == u'/') {
    t.closing = true;
    ++p;
  }
  if (p >= s.size() || !is_letter(s[p])) return false;
  size_t start = p;
  while (p < s.size() && is_name(s[p])) ++p;
  t.name = lowered(s.substr(start, p - start));
  for (;;) {
    while (p < s.size() && (is_space(s[p]) || s[p] == u'/')) {
      if (s[p] == u'/') t.self_closing = true;
      ++p;
    }
    if (p >= s.size()) return false;
    if (s[p] == u'>') {
      t.end = p + 1;
      return true;
    }
    // Another attribute follows, so the slash seen before it did not end the tag. Only a slash
    // with nothing but blanks or slashes up to the ">" counts.
    t.self_closing = false;
    size_t name_start = p;
    while (p < s.size() && !is_space(s[p]) && s[p] != u'>' && s[p] != u'=' && s[p] != u'/') ++p;
    // Only "=" can stand here. Without this step the position would not move and the loop would
    // not end.
    if (p == name_start) ++p;  // a stray character
    std::u16string name = lowered(s.substr(name_start, p - name_start));
    while (p < s.size() && is_space(s[p])) ++p;
    std::u16string value;
    if (p < s.size() && s[p] == u'=') {
      ++p;
      while (p < s.size() && is_space(s[p])) ++p;
      if (p < s.size() && (s[p] == u'"' || s[p] == u'\'')) {
        char16_t quote = s[p++];
        size_t close = s.find(quote, p);
        if (close == view::npos) return false;
        value = decode_entities(s.substr(p, close - p));
        p = close + 1;
      } else {
        // An unquoted value runs to a blank or ">", so slashes stay part of it: href=a/b/ gives
        // a/b/.
        size_t v = p;
        while (p < s.size() && !is_space(s[p]) && s[p] != u'>') ++p;
        value = decode_entities(s.substr(v, p - v));
      }
    }
    if (!name.empty()) t.attributes.emplace_back(std::move(name), std::move(value));
  }
}

bool safe_style(const std::u16string& value) {
  std::u16string v = lowered(value);
  // Blanks and backslashes go from this copy, so that a keyword split by them is still found. One
  // match rejects the whole style value.
  v.erase(std::remove_if(v.begin(), v.end(), [](char16_t c) { return is_space(c) || c == u'\\'; }), v.end());
  for (const char16_t* bad : {u"url(", u"expression(", u"javascript:", u"vbscript:", u"@import", u"behavior:",
                              u"-moz-binding"})
    if (v.find(bad) != std::u16string::npos) return false;
  return true;
}

}  // namespace

bool IsAllowedBalloonUrl(const CKeloString& url) {
  // Values from read_tag are decoded already, so here they are decoded a second time: "&amp;#58;"
  // in the source counts as a colon. Only this copy changes; the address is written out as it
  // came.
  std::u16string v = decode_entities(view(url.GetString(), size_t(url.GetLength())));
  // Browsers skip control characters and blanks inside a scheme.
  v.erase(std::remove_if(v.begin(), v.end(), [](char16_t c) { return c <= u' ' || c == u'\u00A0'; }), v.end());
  size_t colon = v.find(u':');
  size_t stop = v.find_first_of(u"/?#");
  // A colon marks a scheme only ahead of the first slash, question mark or hash: "a/b:c" is
  // relative, while "C:/x" has the scheme "c" and is refused.
  if (colon == std::u16string::npos || (stop != std::u16string::npos && stop < colon)) return true;  // relative
  std::u16string scheme = lowered(view(v).substr(0, colon));
  return scheme == u"http" || scheme == u"https" || scheme == u"mailto" || scheme == u"file";
}

CKeloString SanitizeBalloonHtml(const CKeloString& html) {
  const view s(html.GetString(), size_t(html.GetLength()));
  std::u16string out;
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    char16_t c = s[i];
    if (c != u'<') {
      out += c;
      ++i;
      continue;
    }
    if (s.substr(i, 4) == u"<!--") {
      size_t close = s.find(u"-->", i + 4);
      // A comment that is never closed takes the rest of the text with it, as do an unclosed
      // declaration and an unclosed dropped element.
      i = close == view::npos ? s.size() : close + 3;
      continue;
    }
    if (i + 1 < s.size() && (s[i + 1] == u'!' || s[i + 1] == u'?')) {
      // Declarations, CDATA and processing instructions.
      size_t close = s.find(u'>', i);
      i = close == view::npos ? s.size() : close + 1;
      continue;
    }
    // Needs to be new for each try, since read_tag sets flags and adds attributes but does not
    // reset them.
    tag t;
    if (!read_tag(s, i, t)) {
      // Only the "<" is used up; what follows is scanned as text, so "a < b" stays readable.
      out += u"&lt;";
      ++i;
      continue;
    }
    i = t.end;
    // A stray end tag of such an element opens nothing to skip. It falls through to the allowed
    // list, where it is dropped alone.
    if (!t.closing && dropped_with_content(t.name)) {
      if (t.self_closing) continue;
      // Everything up to the matching end tag goes too.
      std::u16string rest = lowered(s.substr(i));
      size_t close = rest.find(u"</" + t.name);
      if (close == std::u16string::npos) {
        i = s.size();
      } else {
        // The offset was found in the lowered copy of the rest, so it is added to i to search the
        // original.
        size_t gt = s.find(u'>', i + close);
        i = gt == view::npos ? s.size() : gt + 1;
      }
      continue;
    }
    if (!allowed_element(t.name)) continue;
    out += t.closing ? u"</" : u"<";
    out += t.name;
    // End tags are written without attributes, whatever the source gave them.
    if (!t.closing) {
      for (const auto& [name, value] : t.attributes) {
        if (!allowed_attribute(name)) continue;
        if ((name == u"href" || name == u"src") &&
            !IsAllowedBalloonUrl(CKeloString(value.c_str(), int(value.size()))))
          continue;
        if (name == u"style" && !safe_style(value)) continue;
        out += u' ';
        out += name;
        out += u"=\"";
        append_escaped_attribute(out, value);
        out += u'"';
      }
    }
    out += u'>';
  }
  return CKeloString(out.c_str(), int(out.size()));
}

}  // namespace Kelo::KML
