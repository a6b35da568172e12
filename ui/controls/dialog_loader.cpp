/*
 * Reads a dialog's caption, font and size and the entries of its controls from the XML document of
 * a resource manager. Load has to run first: it finds the dialog's own element and the shared
 * defaults and indexes the controls of both by id. The Read methods then take the dialog's element
 * before the defaults, and a bit set in `found` keeps a later pass from replacing that entry.
 * Values that do not parse are logged, and the entry stays unset or gets a fallback.
 */
#include "ui/controls/dialog_loader.h"

#include <cerrno>
#include <cstdlib>

#include "kernel/foundation/parse.h"
#include "kernel/foundation/syslog.h"
#include "platform/ui/font_roles.h"

namespace Kelo {

namespace {

// ControlName indexes this by control id minus 1, so the order must stay: id 2 gives "cancel", id
// 10 "tryAgain".
const char16_t* const standard_button_names[] = {u"ok",   u"cancel", u"abort", u"retry",    u"ignore",  u"yes",
                                                 u"no",   u"close",  u"help",  u"tryAgain", u"continue"};

std::string utf8(const std::u16string& s) { return to_utf8(CKeloString(s.c_str(), static_cast<int>(s.size()))); }

bool is_blank16(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One "%ld": white space, an optional sign, at least one digit; saturates as
// strtol does.
bool scan_long(const std::u16string& s, std::size_t& i, long long& out) {
  while (i < s.size() && is_blank16(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  const std::size_t start = i;
  long long v = 0;
  // Once v reaches 10000000000 further digits are consumed but no longer added. This keeps v from
  // overflowing and still leaves it far outside the range ParseDialogPair accepts.
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i)
    if (v < 10000000000LL) v = v * 10 + (s[i] - u'0');
  if (i == start) return false;
  out = negative ? -v : v;
  return true;
}

}  // namespace

std::u16string TrimBlanks(const std::u16string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_blank16(text[b])) ++b;
  while (e > b && is_blank16(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Both outputs are written only after every check has passed, so a failed parse leaves them as
// they were. Text after the second number is not looked at: "10 , 20x" gives 10 and 20.
bool ParseDialogPair(const std::u16string& text, std::int32_t& a, std::int32_t& b) {
  std::size_t i = 0;
  long long x = 0, y = 0;
  if (!scan_long(text, i, x)) return false;
  while (i < text.size() && is_blank16(text[i])) ++i;
  if (i >= text.size() || text[i] != u',') return false;
  ++i;
  if (!scan_long(text, i, y)) return false;
  if (x < -32768 || x > 32767 || y < -32768 || y > 32767) return false;
  a = static_cast<std::int32_t>(x);
  b = static_cast<std::int32_t>(y);
  return true;
}

// An attribute that is present but empty returns true with an empty value; when it is missing,
// value keeps its old content.
bool CDialogLoader::Attribute(const dom::node& element, const char16_t* name, std::u16string& value) {
  if (!element) return false;
  const dom::node attr = element.attributes().get_named_item(CKeloString(name));
  if (!attr) return false;
  CKeloString text;
  attr.value(text);
  value.assign(text.GetString(), static_cast<std::size_t>(text.GetLength()));
  return true;
}

dom::node CDialogLoader::FindChild(const dom::node& parent, const char16_t* tag, const std::u16string& id) {
  if (!parent) return {};
  for (dom::node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() != dom::node_element || n.name() != CKeloString(tag)) continue;
    std::u16string value;
    if (Attribute(n, u"id", value) && value == id) return n;
  }
  return {};
}

dom::node CDialogLoader::FindDialogElement(const resource_mgr* mgr, const char16_t* tag, const char16_t* id) {
  if (!mgr || !mgr->conf()) return {};
  const dom::node root = mgr->conf().document().root_element();
  if (!root) return {};
  // The root may hold several "dialogs" elements; they are searched in document order and the
  // first match ends the search.
  for (dom::node d = root.first_child(); d; d = d.next_sibling()) {
    if (d.type() != dom::node_element || d.name() != CKeloString(u"dialogs")) continue;
    if (!id) {
      for (dom::node n = d.first_child(); n; n = n.next_sibling())
        if (n.type() == dom::node_element && n.name() == CKeloString(tag)) return n;
    } else if (dom::node n = FindChild(d, tag, id)) {
      return n;
    }
  }
  return {};
}

const char16_t* CDialogLoader::ControlName(const resource_mgr* mgr, unsigned controlId) {
  const char16_t* name = mgr ? mgr->getControlName(controlId) : nullptr;
  if (name) return name;
  if (controlId >= 1 && controlId <= 11) return standard_button_names[controlId - 1];
  return nullptr;
}

bool CDialogLoader::Load(unsigned dialogId) {
  m_dialogId = dialogId;
  m_defaults = FindDialogElement(m_mgr, u"defaults", nullptr);
  // Cleared first so that loading a dialog without a name does not keep the element of the
  // previous one. IndexControls likewise empties both indexes, even for a null element.
  m_dialog = dom::node();
  if (const char16_t* name = m_mgr ? m_mgr->getDialogName(dialogId) : nullptr)
    m_dialog = FindDialogElement(m_mgr, u"dialog", name);
  IndexControls(m_defaults, m_defaultControls);
  IndexControls(m_dialog, m_dialogControls);
  return m_defaults || m_dialog;
}

void CDialogLoader::IndexControls(const dom::node& parent, control_index& index) {
  index.clear();
  if (!parent) return;
  const CKeloString tag(u"control");
  for (dom::node n = parent.first_child(); n; n = n.next_sibling()) {
    if (n.type() != dom::node_element || n.name() != tag) continue;
    std::u16string id;
    if (Attribute(n, u"id", id)) index.emplace(std::move(id), n);
  }
}

void CDialogLoader::Warn(const dom::node& element, const char16_t* attribute, const std::u16string& value) const {
  std::u16string dialog = u"defaults";
  // Readers of control entries pass the control's parent, so this comparison also names the right
  // dialog for an attribute of a control.
  if (element == m_dialog) Attribute(element, u"id", dialog);
  const CKeloString file = m_mgr ? CKeloString(m_mgr->conf().fileName().c_str()) : CKeloString();
  KeloSysLog(syslog_warning, "%s: dialog %s: attribute %s value \"%s\" ignored\n", to_utf8(file).c_str(),
             utf8(dialog).c_str(), utf8(attribute).c_str(), utf8(value).c_str());
}

void CDialogLoader::ReadDialogElement(const dom::node& element, unsigned enabled, DialogEntries& entries) const {
  if (!element) return;
  std::u16string value;
  // Only entries that are enabled here and not yet found are read: with enabled 7 and found 1,
  // wanted is 6, and the caption stays untouched.
  const unsigned wanted = enabled & ~entries.found;
  if ((wanted & found_caption) && Attribute(element, u"caption", value)) {
    entries.caption = TrimBlanks(value);
    entries.found |= found_caption;
  }
  if ((wanted & found_font) && Attribute(element, u"fontFace", value)) {
    std::size_t start = 0;
    // fontFace is a list separated by ';', and the first installed face wins. The last piece has
    // no separator: end becomes the text's size, start moves one past it, and the loop stops.
    while (start <= value.size()) {
      std::size_t end = value.find(u';', start);
      if (end == std::u16string::npos) end = value.size();
      const std::u16string face = TrimBlanks(value.substr(start, end - start));
      if (!face.empty() && kwin::face_installed(face)) {
        entries.fontFace = face;
        entries.found |= found_font;
        break;
      }
      start = end + 1;
    }
    // Size and charset are read only from the element that supplied the face, so a dialog's face
    // is never combined with the point size of the defaults. Without a usable attribute they are 9
    // and 1.
    if (entries.found & found_font) {
      std::u16string text;
      unsigned short size = 0;
      entries.pointSize = 9;
      if (Attribute(element, u"fontSize", text)) {
        // A size of 0 is refused like one that does not parse: it is logged and 9 stays.
        if (parse_number(text.c_str(), size) && size != 0)
          entries.pointSize = size;
        else
          Warn(element, u"fontSize", text);
      }
      unsigned char charset = 0;
      entries.charset = 1;
      if (Attribute(element, u"fontCharset", text)) {
        if (parse_number(text.c_str(), charset))
          entries.charset = charset;
        else
          Warn(element, u"fontCharset", text);
      }
    }
  }
  if ((wanted & found_size) && Attribute(element, u"size", value)) {
    if (ParseDialogPair(value, entries.cx, entries.cy))
      entries.found |= found_size;
    else
      Warn(element, u"size", value);
  }
}

// The dialog's element must come first, since the first value found is kept. The defaults can
// supply only the font, not a caption or size.
void CDialogLoader::ReadDialogEntries(DialogEntries& entries) const {
  ReadDialogElement(m_dialog, found_caption | found_font | found_size, entries);
  ReadDialogElement(m_defaults, found_font, entries);
}

dom::node CDialogLoader::FindControl(const control_index& index, unsigned controlId) const {
  if (index.empty()) return {};
  if (const char16_t* name = ControlName(m_mgr, controlId)) {
    const auto it = index.find(name);
    if (it != index.end()) return it->second;
  }
  // A control without a name, or whose name is not in the index, is looked up by its decimal id,
  // so id 1001 matches "1001". The digits are plain ASCII, so copying them char by char into
  // UTF-16 is exact.
  const std::string number = std::to_string(controlId);
  const auto it = index.find(std::u16string(number.begin(), number.end()));
  return it != index.end() ? it->second : dom::node();
}

void CDialogLoader::ReadControlElement(const dom::node& element, unsigned enabled, ControlEntries& entries) const {
  if (!element) return;
  std::u16string value;
  const unsigned wanted = enabled & ~entries.found;
  if ((wanted & 1) && Attribute(element, u"caption", value)) {
    // Unlike a dialog's caption, a control's caption keeps its leading and trailing blanks.
    entries.caption = value;
    entries.found |= 1;
  }
  if ((wanted & 2) && Attribute(element, u"location", value)) {
    if (ParseDialogPair(value, entries.x, entries.y))
      entries.found |= 2;
    else
      Warn(element.parent(), u"location", value);
  }
  if ((wanted & 4) && Attribute(element, u"size", value)) {
    if (ParseDialogPair(value, entries.cx, entries.cy))
      entries.found |= 4;
    else
      Warn(element.parent(), u"size", value);
  }
}

// Caption and size fall back to the control of the same id in the defaults, each on its own. A
// location comes only from the dialog's element, and entries found in neither keep what the caller
// passed in.
void CDialogLoader::ReadControlEntries(unsigned controlId, ControlEntries& entries) const {
  ReadControlElement(FindControl(m_dialogControls, controlId), 1 | 2 | 4, entries);
  ReadControlElement(FindControl(m_defaultControls, controlId), 1 | 4, entries);
}

}  // namespace Kelo
