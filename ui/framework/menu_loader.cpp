/*
 * Walks menu and tool-bar elements of a configuration document and fills menu_tree values and
 * tool-bar entry vectors from them. The entry points find an element and hand it to LoadMenu,
 * which calls itself for nested popups; LoadToolBar makes a similar walk over its children and
 * uses LoadMenu for a button's drop-down. Both resolve an item through its module and
 * FindCommandInfo, so commands have to be registered before anything is loaded. A DOM error is
 * logged and ends the walk with false, while entries added before it stay in the output.
 */
#include "ui/framework/menu_loader.h"

#include <climits>
#include <optional>

#include "kernel/foundation/syslog.h"
#include "kernel/xml/resource_mgr.h"
#include "kernel/xml/xml_document.h"
#include "ui/framework/module_mgr.h"

namespace Kelo::xml {

namespace {

// A missing attribute and a blank one both come back empty, so callers need only test IsEmpty().
CKeloString trimmed_attribute(const dom::attribute_map& attributes, const char16_t* name) {
  std::optional<CKeloString> text = getAttributeText(attributes, name);
  if (!text) return CKeloString();
  text->Trim();
  return *text;
}

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

char16_t other_case(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - u'a' + u'A');
  if (c >= u'A' && c <= u'Z') return char16_t(c - u'A' + u'a');
  return c;
}

// The leading decimal integer of a text (after blanks), 0 when there is none;
// values beyond the int range are held at its ends.
int leading_integer(const CKeloString& text) {
  const char16_t* s = text.GetString();
  while (*s == u' ' || *s == u'\t') ++s;
  bool negative = false;
  if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
  long long value = 0;
  for (; *s >= u'0' && *s <= u'9'; ++s) {
    value = value * 10 + (*s - u'0');
    // Holding the value at INT_MAX + 1 keeps the next multiplication far inside long long however
    // many digits follow, and still lets "-2147483648" reach INT_MIN exactly.
    if (value > INT_MAX) value = INT_MAX + 1LL;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int(value);
}

}  // namespace

// Attribute values are copied without XML escaping, so the result suits log lines but not parsing.
CKeloString describe_element(const dom::node& element) {
  CKeloString text = u"<";
  text += element.name();
  const dom::attribute_map attributes = element.attributes();
  const long count = attributes ? attributes.length() : 0;
  for (long i = 0; i < count; ++i) {
    const dom::node a = attributes.item(i);
    CKeloString value;
    a.value(value);
    text += u" ";
    text += a.name();
    text += u"=\"";
    text += value;
    text += u"\"";
  }
  text += u">";
  return text;
}

// The manager and both documents are kept by reference and must outlive the loader. A null module
// is allowed; items that name no module are then skipped.
CConfigMenuLoader::CConfigMenuLoader(CKeloModuleMgr& mgr, const CConfiguration& menus, const CConfiguration& captions,
                                     const CKeloModule* module)
    : m_mgr(mgr), m_menus(menus), m_captions(captions), m_module(module) {}

bool CConfigMenuLoader::LoadMenuBar(menu_tree& menu, const char16_t* section) {
  return LoadMenu(m_menus.selectNode(section), menu, false, 0, level_limit);
}

bool CConfigMenuLoader::LoadPopupMenu(menu_tree& menu, const char16_t* section, const char16_t* id) {
  // The path below needs the root's name, so an absent document is answered here, with the menu
  // cleared just as LoadMenu would do it.
  if (!m_menus) {
    menu.clear();
    return false;
  }
  // The pattern puts no quotes around the id, so escapeXPathString has to deliver a complete XPath
  // literal.
  const CKeloString path = FormatCString(u"/%s/%s/popup[@id=%s]", m_menus.rootNodeName().GetString(), section,
                                         escapeXPathString(id).GetString());
  return LoadMenu(m_menus.queryNode(path.GetString()), menu, true, 0, level_limit);
}

const CKeloModule* CConfigMenuLoader::item_module(const dom::attribute_map& attributes,
                                                  const dom::node& element) const {
  const CKeloString name = trimmed_attribute(attributes, u"module");
  if (name.IsEmpty()) return m_module;
  if (const CKeloModule* module = m_mgr.find_module(name.GetString())) return module;
  KeloSysLog(syslog_notice, u"menu configuration: %s: no module \"%s\" is loaded\n",
             describe_element(element).GetString(), name.GetString());
  // After the notice the command is still looked up, now in the default module. The result is null
  // when the loader has none.
  return m_module;
}

// The loaded element is level 0, so with a limit of 5 popups at levels 1 to 5 are read and one at
// level 6 is left out. The menu is cleared even when the call fails at once.
bool CConfigMenuLoader::LoadMenu(const dom::node& element, menu_tree& menu, bool popup, int level, int limit) {
  menu.clear();
  if (!element || level > limit) return false;
  try {
    bool pendingSeparator = false;
    // Commands and sub-menus both enter the menu through here. The first one marks the menu as
    // created, so a menu holding nothing usable stays uncreated. The mnemonic is set first because
    // the caption update must get the final text, and the entry is moved away last.
    auto add = [&](menu_entry entry, const CKeloString& mnemonic) {
      entry.text = InitMnemonic(entry.text, mnemonic);
      if (!menu.created) {
        menu.created = true;
        menu.popup = popup;
      }
      // A plain separator is written only when an entry follows it, which drops leading and
      // trailing ones: separator, Open, separator, separator, Close, separator gives Open,
      // separator, Close.
      if (pendingSeparator && !menu.items.empty()) menu.items.push_back(menu_entry{});
      if (entry.kind == menu_entry::command && entry.id >= command_registry::first_command_id)
        m_mgr.update_caption_text(entry.id, entry.text);
      menu.items.push_back(std::move(entry));
      pendingSeparator = false;
    };
    for (dom::node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() != dom::node_element) continue;
      const CKeloString name = child.name();
      const dom::attribute_map attributes = child.attributes();
      if (name == u"separator") {
        if (getAttributeBool(attributes, u"strong", false)) {
          // A strong separator is written at once and absorbs a plain one waiting before it, so
          // the pair yields a single line.
          if (!menu.items.empty()) menu.items.push_back(menu_entry{});
          pendingSeparator = false;
        } else {
          pendingSeparator = true;
        }
      } else if (name == u"popup") {
        menu_tree sub;
        // LoadMenu would refuse this level too, but silently; testing here lets the log name the
        // element.
        if (level + 1 > limit) {
          KeloSysLog(syslog_warning, u"menu configuration: %s: nested too deep, left out\n",
                     describe_element(child).GetString());
          continue;
        }
        // An empty sub-menu is dropped without touching pendingSeparator, so plain separators on
        // both sides of it still fold into one. A DOM error inside it is caught by the inner call,
        // and this loop goes on with the next child.
        if (!LoadMenu(child, sub, true, level + 1, limit)) continue;
        menu_entry entry;
        entry.kind = menu_entry::popup;
        entry.text = LoadCaption(attributes, u"menuCaptions");
        entry.children = std::move(sub.items);
        add(std::move(entry), trimmed_attribute(attributes, u"mnemonic"));
      } else if (name == u"item") {
        const CKeloModule* module = item_module(attributes, child);
        const CKeloString command = trimmed_attribute(attributes, u"command");
        if (!module || command.IsEmpty()) continue;
        const KeloCommandInfo* info = m_mgr.FindCommandInfo(module, command.GetString());
        // Filtered, unregistered and tool-bar-only commands never show in menus.
        if (!info || info->itemClass) continue;
        menu_entry entry;
        entry.kind = menu_entry::command;
        entry.id = info->id;
        // A command without a caption shows its command name, so the entry is never blank.
        entry.text = info->caption.IsEmpty() ? command : info->caption;
        add(std::move(entry), trimmed_attribute(attributes, u"mnemonic"));
      } else {
        KeloSysLog(syslog_warning, u"menu configuration: %s: unknown element, ignored\n",
                   describe_element(child).GetString());
      }
    }
  } catch (const dom::dom_error& e) {
    KeloSysLog(syslog_error, u"LoadMenu: %s\n", e.text().GetString());
    return false;
  }
  return menu.created && !menu.items.empty();
}

CKeloString CConfigMenuLoader::query_caption(const CConfiguration& doc, const char16_t* section,
                                             const CKeloString& id) const {
  if (!doc) return CKeloString();
  const CKeloString path = FormatCString(u"/%s/%s/string[@id=%s]", doc.rootNodeName().GetString(), section,
                                         escapeXPathString(id.GetString()).GetString());
  const dom::node n = doc.queryNode(path.GetString());
  return n ? n.text() : CKeloString();
}

// Each source is asked only while the caption is still empty, so an empty string element counts as
// missing and the search moves on. With neither caption nor id the result is empty.
CKeloString CConfigMenuLoader::LoadCaption(const dom::attribute_map& attributes, const char16_t* section) const {
  CKeloString caption = trimmed_attribute(attributes, u"caption");
  if (!caption.IsEmpty()) return caption;
  const CKeloString id = trimmed_attribute(attributes, u"id");
  if (id.IsEmpty()) return CKeloString();
  const CKeloString moduleName = trimmed_attribute(attributes, u"module");
  if (!moduleName.IsEmpty()) {
    if (const CKeloModule* module = m_mgr.find_module(moduleName.GetString())) {
      if (const resource_mgr* resources = module->get_resource_mgr())
        caption = query_caption(resources->conf(), section, id);
    }
  }
  if (caption.IsEmpty()) caption = query_caption(m_menus, section, id);
  if (caption.IsEmpty()) caption = query_caption(m_captions, section, id);
  return caption.IsEmpty() ? id : caption;
}

CKeloString CConfigMenuLoader::InitMnemonic(const CKeloString& caption, const CKeloString& mnemonic) {
  CKeloString text;
  for (int i = 0; i < caption.GetLength(); ++i) {
    // Menus take a single ampersand as the mnemonic mark, so literal ones are doubled before the
    // mark goes in: "Cut & Paste" becomes "Cut && Paste".
    if (caption[i] == u'&') text += u'&';
    text += caption[i];
  }
  if (mnemonic.IsEmpty()) return text;
  char16_t letter = mnemonic[0];
  // A mnemonic of just "*" is searched for as the character itself; a longer one starting with "*"
  // skips the search and uses its second character.
  if (letter != u'*' || mnemonic.GetLength() == 1) {
    int at = text.Find(letter);
    if (is_ascii_letter(letter)) {
      const int other = text.Find(other_case(letter));
      // The earlier of the two cases wins: "O" on "Zoom Out" finds 'O' at 5 and 'o' at 1, giving
      // "Z&oom Out".
      if (other >= 0 && (at < 0 || other < at)) at = other;
    }
    if (at >= 0) {
      text.Insert(at, u'&');
      return text;
    }
  } else {
    letter = mnemonic[1];
  }
  CKeloString mark = u"(&";
  mark += letter;
  mark += u")";
  const int length = text.GetLength();
  // The mark goes before the dots so they stay at the end: "Save As..." with "*X" becomes "Save
  // As(&X)...".
  if (length >= 3 && text[length - 1] == u'.' && text[length - 2] == u'.' && text[length - 3] == u'.')
    text.Insert(length - 3, mark.GetString());
  else
    text += mark;
  return text;
}

// Entries are appended and the vector is not cleared. The separator tests and the result look at
// the whole vector, so pass an empty one to have them speak for this bar alone.
bool CConfigMenuLoader::LoadToolBar(const dom::node& element, std::vector<CKeloCustomToolBarItem>& items) {
  if (!element) return false;
  try {
    // -1 means no separator is waiting, since 0 is a valid width.
    int pendingWidth = -1;
    for (dom::node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() != dom::node_element) continue;
      const CKeloString name = child.name();
      const dom::attribute_map attributes = child.attributes();
      if (name == u"separator") {
        int width = leading_integer(trimmed_attribute(attributes, u"space"));
        // The width is held to 0 to 32: "40" gives 32, while "-5" or a missing attribute gives 0.
        // In a run of plain separators the last width counts.
        width = width < 0 ? 0 : width > 32 ? 32 : width;
        pendingWidth = width;
        if (getAttributeBool(attributes, u"strong", false)) {
          if (!items.empty()) items.emplace_back(pendingWidth);
          pendingWidth = -1;
        }
      } else if (name == u"item") {
        const CKeloModule* module = item_module(attributes, child);
        const CKeloString command = trimmed_attribute(attributes, u"command");
        const KeloCommandInfo* info =
            module && !command.IsEmpty() ? m_mgr.FindCommandInfo(module, command.GetString()) : nullptr;
        if (!info) continue;
        std::shared_ptr<CKeloCustomCmdItem> control;
        menu_tree dropDown;
        if (info->itemClass) {
          control = CreateCmdItem(info->itemClass);
          if (!control) {
            KeloSysLog(syslog_warning, u"menu configuration: %s: control class \"%s\" cannot be created\n",
                       describe_element(child).GetString(), info->itemClass);
            continue;
          }
          // The name may be null, and building a std::u16string from a null pointer is undefined,
          // hence the test.
          control->InitItem(command_info{info->id, info->name ? std::u16string(info->name) : std::u16string(),
                                         std::u16string(info->caption.GetString(), size_t(info->caption.GetLength()))},
                            attributes);
        } else {
          // A button needs an image.
          if (!info->module || info->module->OnQueryItemImageIndex(info->id) < 0) continue;
          const CKeloString menuId = trimmed_attribute(attributes, u"menuId");
          if (!menuId.IsEmpty()) {
            // The popup is searched for at any depth of the menu document, so menuId is not tied
            // to one section.
            const CKeloString path =
                FormatCString(u"//popup[@id=%s]", escapeXPathString(menuId.GetString()).GetString());
            // A failed load can leave entries behind, so they are cleared; the button itself
            // stays, without a drop-down.
            if (!LoadMenu(m_menus.queryNode(path.GetString()), dropDown, true, 0, level_limit)) dropDown.clear();
          }
        }
        // This comes after every skip above, so an item left out does not use up the waiting
        // separator.
        if (pendingWidth >= 0 && !items.empty()) items.emplace_back(pendingWidth);
        pendingWidth = -1;
        items.emplace_back(info, std::move(dropDown), std::move(control));
      } else {
        KeloSysLog(syslog_warning, u"menu configuration: %s: unknown element, ignored\n",
                   describe_element(child).GetString());
      }
    }
  } catch (const dom::dom_error& e) {
    KeloSysLog(syslog_error, u"LoadToolBar: %s\n", e.text().GetString());
    return false;
  }
  return !items.empty();
}

}  // namespace Kelo::xml
