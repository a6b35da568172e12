// What reading a project found it could not use (see read_audit.h).
#include "calc/conditions/read_audit.h"

#include <set>
#include <utility>

#include "calc/run/services/calc_log.h"

namespace {

// Records which attributes and elements of a project its readers used, refused or noted, then
// compares that with the document to log what went wrong or was left out. The free functions at
// the end reach the audit through this thread's pointer and do nothing when none is installed.
// Records are keyed by raw node pointers, so Report must run after the readers and on the same
// document they read. It walks the tree twice: what counts as unknown depends on names used
// anywhere, which must be known first.
thread_local CVelReadAudit* g_current = nullptr;

CKeloString ValueOf(const Kelo::dom::node& n) {
  CKeloString v;
  n.value(v);
  return v;
}

// An element as a user finds it in the file: its tag and, when it has one,
// its name (or, for those that have none, such as transverse lines, its id).
CKeloString Describe(const Kelo::dom::node& element) {
  CKeloString text = u"<" + element.name() + u">";
  Kelo::dom::node name = element.attributes().get_named_item(u"name");
  if (!name) name = element.attributes().get_named_item(u"id");
  if (name) text += u" \"" + ValueOf(name) + u"\"";
  return text;
}

}  // namespace

// Audits nest: each saves the one it replaces and its destructor puts that back, so they must end
// in reverse order and on the thread that made them.
CVelReadAudit::CVelReadAudit() : m_previous(g_current) { g_current = this; }
CVelReadAudit::~CVelReadAudit() { g_current = m_previous; }
CVelReadAudit* CVelReadAudit::Current() { return g_current; }

// A null node is ignored, so callers can pass the result of a lookup without testing it.
void CVelReadAudit::Read(const Kelo::dom::node& attribute) {
  if (attribute) m_read.insert(attribute.raw());
}

void CVelReadAudit::Took(const Kelo::dom::node& element) {
  if (element) m_took.insert(element.raw());
}

void CVelReadAudit::Refuse(const Kelo::dom::node& attribute, const char16_t* why) {
  if (!attribute) return;
  // A refused attribute counts as read too, so its element is marked as used and Report descends
  // to it.
  m_read.insert(attribute.raw());
  // emplace keeps the first reason: a later refusal of the same node does not replace it.
  m_refused.emplace(attribute.raw(), why ? why : u"");
}

// Works like Refuse but leaves the result of Report alone. If a node is both refused and noted,
// Report logs just the refusal.
void CVelReadAudit::Note(const Kelo::dom::node& attribute, const char16_t* what) {
  if (!attribute) return;
  m_read.insert(attribute.raw());
  m_noted.emplace(attribute.raw(), what ? what : u"");
}

bool CVelReadAudit::Report(const Kelo::dom::document& doc, const CKeloString& file) const {
  const Kelo::dom::node root = doc.root_element();
  if (!root) return true;
  auto elements = [](const Kelo::dom::node& parent, auto&& each) {
    for (Kelo::dom::node c = parent.first_child(); c; c = c.next_sibling())
      if (c.type() == Kelo::dom::node_element) each(c);
  };
  // Which elements some reader took something from (themselves or below),
  // and the names of the attributes and elements read anywhere: a condition
  // type that leaves out what others read (a river's appearTime, a rainfall
  // grid's outline) leaves it out by design, and is not worth a word.
  std::unordered_map<void*, bool> used;
  std::set<std::u16string> readNames, usedTags;
  // Works bottom-up: an element is used when it was taken in, when one of its attributes was read,
  // or when an element below it is used.
  auto scan = [&](auto&& self, const Kelo::dom::node& element) -> bool {
    bool any = m_took.count(element.raw()) != 0;
    const Kelo::dom::attribute_map attrs = element.attributes();
    for (long i = 0, n = attrs ? attrs.length() : 0; i < n; ++i)
      if (m_read.count(attrs.item(i).raw())) {
        any = true;
        readNames.insert(attrs.item(i).name().GetString());
      }
    // The recursive call must stand before "|| any". The other way round, a true value would skip
    // the remaining children and leave them and their names unrecorded.
    elements(element, [&](const Kelo::dom::node& c) { any = self(self, c) || any; });
    used[element.raw()] = any;
    if (any) usedTags.insert(element.name().GetString());
    return any;
  };
  scan(scan, root);

  bool ok = true;
  std::set<std::u16string> unknownElements, unknownAttributes;
  // Logs an element's own attributes first, then goes down into the children that were used.
  auto visit = [&](auto&& self, const Kelo::dom::node& element) -> void {
    const Kelo::dom::attribute_map attrs = element.attributes();
    for (long i = 0, n = attrs ? attrs.length() : 0; i < n; ++i) {
      const Kelo::dom::node a = attrs.item(i);
      const auto refused = m_refused.find(a.raw());
      if (refused != m_refused.end()) {
        ok = false;
        const std::u16string& why = refused->second;
        PrintLog(Kelo::syslog_error, u"%s: %s, attribute %s: the value %s %s.\n", file.GetString(),
                 Describe(element).GetString(), a.name().GetString(), VelQuotedValue(ValueOf(a)).GetString(),
                 why.empty() ? u"is not a value this attribute can hold" : why.c_str());
      } else if (const auto noted = m_noted.find(a.raw()); noted != m_noted.end()) {
        PrintLog(Kelo::syslog_warning, u"%s: %s, attribute %s: the value %s %s.\n", file.GetString(),
                 Describe(element).GetString(), a.name().GetString(), VelQuotedValue(ValueOf(a)).GetString(),
                 noted->second.c_str());
      } else if (!m_read.count(a.raw()) && !readNames.count(a.name().GetString()) &&
                 unknownAttributes.insert(a.name().GetString()).second) {
        // Reached when nobody read this name on any element. The insert comes last in the
        // condition, so a name found on three elements is logged once, for the first of them.
        PrintLog(Kelo::syslog_warning, u"%s: %s has an attribute %s that this program does not know; it is left out.\n",
                 file.GetString(), Describe(element).GetString(), a.name().GetString());
      }
    }
    // Counts the child elements from 1, whatever their tags, so a refused point can be found by
    // its position in the list.
    long place = 0;
    elements(element, [&](const Kelo::dom::node& c) {
      ++place;
      // Tested before the used map, because refusing an element does not mark it as taken in and
      // it might otherwise be passed over as unused.
      if (const auto refused = m_refused.find(c.raw()); refused != m_refused.end()) {
        // A value of text (a list's point): named by its owner, its list and
        // its place in the list.
        ok = false;
        const Kelo::dom::node owner = element.parent();
        PrintLog(Kelo::syslog_error, u"%s: %s, <%s> %s %d: the value %s %s.\n", file.GetString(),
                 Describe(owner && owner.type() == Kelo::dom::node_element ? owner : element).GetString(),
                 element.name().GetString(), c.name().GetString(), int(place),
                 VelQuotedValue(Kelo::from_utf8(c.text_utf8())).GetString(), refused->second.c_str());
        return;
      }
      const Kelo::dom::attribute_map ca = c.attributes();
      const bool hasContent = (ca && ca.length() > 0) || c.first_child();
      // An unused element is left with its whole subtree, so its attributes are not reported one
      // by one. It is named only if it has attributes or content, its tag is used nowhere, and the
      // tag was not named before.
      if (!used[c.raw()]) {
        if (hasContent && !usedTags.count(c.name().GetString()) && unknownElements.insert(c.name().GetString()).second)
          PrintLog(Kelo::syslog_warning, u"%s: %s is an element this program does not know; it is left out.\n",
                   file.GetString(), Describe(c).GetString());
        return;
      }
      self(self, c);
    });
  };
  visit(visit, root);
  // Only refusals make this false; notes and unknown names are warnings.
  return ok;
}

// An absent attribute yields a null node, which both calls ignore, so a missing value is neither
// read nor refused.
void VelAuditAttribute(const Kelo::dom::attribute_map& attrs, const char16_t* name, bool parsed) {
  CVelReadAudit* audit = CVelReadAudit::Current();
  if (!audit || !attrs) return;
  const Kelo::dom::node a = attrs.get_named_item(name);
  if (parsed)
    audit->Read(a);
  else
    audit->Refuse(a);
}

void VelRefuseAttribute(const Kelo::dom::attribute_map& attrs, const char16_t* name, const char16_t* why) {
  if (CVelReadAudit* audit = CVelReadAudit::Current(); audit && attrs) audit->Refuse(attrs.get_named_item(name), why);
}

void VelNoteAttribute(const Kelo::dom::attribute_map& attrs, const char16_t* name, const char16_t* what) {
  if (CVelReadAudit* audit = CVelReadAudit::Current(); audit && attrs) audit->Note(attrs.get_named_item(name), what);
}

void VelRefuseElement(const Kelo::dom::node& element, const char16_t* why) {
  if (CVelReadAudit* audit = CVelReadAudit::Current()) audit->Refuse(element, why);
}

// Marks elements as well as attributes, so that tags without attributes count as used. The
// attribute names below also become known names, which Report then accepts on other elements.
// Earlier refusals stay in force.
void VelAuditElementRead(const Kelo::dom::node& element) {
  CVelReadAudit* audit = CVelReadAudit::Current();
  if (!audit || !element) return;
  audit->Took(element);
  const Kelo::dom::attribute_map attrs = element.attributes();
  for (long i = 0, n = attrs ? attrs.length() : 0; i < n; ++i) audit->Read(attrs.item(i));
  for (Kelo::dom::node c = element.first_child(); c; c = c.next_sibling())
    if (c.type() == Kelo::dom::node_element) VelAuditElementRead(c);
}
