/*
 * Numbers the commands of the modules and keeps their texts and shortcuts. RegisterCommandNames
 * must run first: it assigns the ids, writes them back through the module's table and fills the
 * name map with which UpdateCommandText finds the entry for an XML element. An id is also a
 * position, since entry i of m_commands has id 40000 + i, so entries must not be removed or
 * reordered. The collected shortcuts are turned into the toolkit's table by
 * make_accelerator_table.
 */
#include "ui/framework/command_registry.h"

#include <wx/accel.h>
#include <wx/defs.h>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/text_utils.h"
#include "kernel/xml/resource_mgr.h"
#include "ui/framework/module.h"

namespace Kelo {

namespace {

std::u16string text_of(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The present flag tells a missing attribute from an empty one, which the returned text alone
// cannot.
CKeloString attribute(const dom::node& element, const char16_t* name, bool& present) {
  const dom::node a = element.attributes().get_named_item(name);
  present = bool(a);
  CKeloString value = present ? a.text() : CKeloString();
  value.Trim();
  return value;
}

}  // namespace

void command_registry::RegisterCommandNames(CKeloModule* module, const KeloCommandNameDef* table) {
  // Continues where the last registration stopped: with 3 commands present the next id is 40003.
  unsigned next = first_command_id + unsigned(m_commands.size());
  for (; table && table->id; ++table) {
    // A filtered command uses up no id, so the numbering stays dense; its variable gets
    // filtered_id, which no lookup finds.
    if (module && !module->FilterRegisteringCommand(*table)) {
      *table->id = filtered_id;
      continue;
    }
    *table->id = next;
    KeloCommandInfo info;
    info.module = module;
    info.id = next;
    info.name = table->name;
    info.itemClass = table->itemClass;
    m_commands.push_back(std::move(info));
    // An empty name registered again points at its latest id.
    m_names[{module, text_of(table->name)}] = next;
    ++next;
  }
}

bool command_registry::UpdateCommandText(CKeloModule* module, const resource_mgr* resources) {
  if (!resources) return true;
  if (!resources->conf().selectNode(u"commands")) return false;
  const dom::node_list commands = resources->conf().selectNodes(u"commands", u"command");
  try {
    for (const dom::node& element : commands.nodes()) {
      bool present = false;
      const CKeloString name = attribute(element, u"id", present);
      if (!present) continue;
      const KeloCommandInfo* found = FindCommandInfo(module, name.GetString());
      if (!found) continue;
      KeloCommandInfo& info = m_commands[found->id - first_command_id];
      const CKeloString caption = attribute(element, u"caption", present);
      // Only attributes that are there overwrite the entry, so a text set earlier survives a
      // resource that lacks it, while an empty attribute clears it.
      if (present) info.caption = caption;
      const CKeloString guidance = attribute(element, u"guidanceText", present);
      if (present) info.guidanceText = guidance;
      const CKeloString extra = attribute(element, u"extraGuidanceText", present);
      if (present) info.extraGuidanceText = extra;
      const CKeloString tooltip = attribute(element, u"tooltipText", present);
      if (present) info.tooltipText = tooltip;
      const CKeloString shortcut = attribute(element, u"shortcutKey", present);
      std::uint8_t flags = 0;
      std::uint16_t key = 0;
      // A shortcut that does not parse is skipped without failing the whole update.
      if (!shortcut.IsEmpty() && ParseKeyName(shortcut.GetString(), flags, key))
        AddShortcutKey(flags, key, std::uint16_t(info.id & 0xFFFF));
    }
  } catch (const std::exception& e) {
    KeloSysLog(syslog_error, "UpdateCommandText: %s\n", e.what());
    return false;
  }
  return true;
}

const KeloCommandInfo* command_registry::FindCommandInfo(unsigned id) const {
  // The first test keeps the unsigned subtraction from wrapping. For filtered_id the offset lies
  // far beyond the size, so the result is null.
  if (id < first_command_id || id - first_command_id >= m_commands.size()) return nullptr;
  return &m_commands[id - first_command_id];
}

KeloCommandInfo* command_registry::FindCommandInfo(unsigned id) {
  return const_cast<KeloCommandInfo*>(static_cast<const command_registry*>(this)->FindCommandInfo(id));
}

const KeloCommandInfo* command_registry::FindCommandInfo(const CKeloModule* module, const char16_t* name) const {
  const auto it = m_names.find({module, text_of(name)});
  return it == m_names.end() ? nullptr : FindCommandInfo(it->second);
}

void command_registry::update_caption_text(unsigned id, const CKeloString& text) {
  if (KeloCommandInfo* info = FindCommandInfo(id)) info->menuCaption = text;
}

void command_registry::AddShortcutKey(std::uint8_t fVirt, std::uint16_t key, std::uint16_t command) {
  m_accels.push_back({fVirt, key, command});
}

namespace {

// The toolkit's code of a virtual key; 0 when it has none.
int toolkit_key(std::uint16_t vk) {
  // Digits and upper-case letters have the same code in both sets. F1 to F12 are consecutive in
  // both, so 0x74 becomes WXK_F1 + 4, which is F5.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  if (vk >= 0x70 && vk <= 0x7B) return WXK_F1 + (vk - 0x70);
  switch (vk) {
    case 8: return WXK_BACK;
    case 9: return WXK_TAB;
    case 13: return WXK_RETURN;
    case 27: return WXK_ESCAPE;
    case 32: return WXK_SPACE;
    case 33: return WXK_PAGEUP;
    case 34: return WXK_PAGEDOWN;
    case 35: return WXK_END;
    case 36: return WXK_HOME;
    case 37: return WXK_LEFT;
    case 38: return WXK_UP;
    case 39: return WXK_RIGHT;
    case 40: return WXK_DOWN;
    case 45: return WXK_INSERT;
    case 46: return WXK_DELETE;
    default: return 0;
  }
}

}  // namespace

wxAcceleratorTable make_accelerator_table(const std::vector<ACCEL>& accels) {
  std::vector<wxAcceleratorEntry> entries;
  for (const ACCEL& a : accels) {
    // Without the virtual-key flag the key is a character code and goes through unchanged.
    const int key = (a.fVirt & 0x01) ? toolkit_key(a.key) : int(a.key);
    if (key == 0) continue;
    int flags = wxACCEL_NORMAL;
    if (a.fVirt & 0x04) flags |= wxACCEL_SHIFT;
    if (a.fVirt & 0x08) flags |= wxACCEL_CTRL;
    if (a.fVirt & 0x10) flags |= wxACCEL_ALT;
    entries.emplace_back(flags, key, a.cmd);
  }
  return wxAcceleratorTable(int(entries.size()), entries.data());
}

}  // namespace Kelo
