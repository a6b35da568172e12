// What reading a project found it could not use (see read_audit.h).
#include "calc/conditions/read_audit.h"

#include <set>
#include <utility>

#include "calc/run/calc_log.h"

namespace {

thread_local CVelReadAudit* g_current = nullptr;

CKeloString ValueOf(const Kelo::dom::node& n) {
  CKeloString v;
  n.value(v);
  return v;
}

// An element as a user finds it in the file: its tag and, when it has one,
// its name.
CKeloString Describe(const Kelo::dom::node& element) {
  CKeloString text = u"<" + element.name() + u">";
  const Kelo::dom::node name = element.attributes().get_named_item(u"name");
  if (name) text += u" \"" + ValueOf(name) + u"\"";
  return text;
}

}  // namespace

CVelReadAudit::CVelReadAudit() : m_previous(g_current) { g_current = this; }
CVelReadAudit::~CVelReadAudit() { g_current = m_previous; }
CVelReadAudit* CVelReadAudit::Current() { return g_current; }

void CVelReadAudit::Read(const Kelo::dom::node& attribute) {
  if (attribute) m_read.insert(attribute.raw());
}

void CVelReadAudit::Refuse(const Kelo::dom::node& attribute, const char16_t* why) {
  if (!attribute) return;
  m_read.insert(attribute.raw());
  m_refused.emplace(attribute.raw(), why ? why : u"");
}

bool CVelReadAudit::Report(const Kelo::dom::document& doc, const CKeloString& file) const {
  bool ok = true;
  std::set<std::u16string> unknownElements;
  std::set<std::pair<std::u16string, std::u16string>> unknownAttributes;
  // `known`: some attribute of the parent was read by the forms, so its
  // children are elements of theirs. Elements that other readers take in
  // (sections, their points) have no attribute the forms read and are not
  // judged, nor are their children.
  auto visit = [&](auto&& self, const Kelo::dom::node& element, bool parentKnown) -> void {
    const Kelo::dom::attribute_map attrs = element.attributes();
    const long n = attrs ? attrs.length() : 0;
    bool anyRead = false;
    for (long i = 0; i < n; ++i) anyRead = anyRead || m_read.count(attrs.item(i).raw()) != 0;
    for (long i = 0; i < n; ++i) {
      const Kelo::dom::node a = attrs.item(i);
      const auto refused = m_refused.find(a.raw());
      if (refused != m_refused.end()) {
        ok = false;
        const std::u16string& why = refused->second;
        PrintLog(Kelo::syslog_error, u"%s: %s, attribute %s: the value \"%s\" %s.\n", file.GetString(),
                 Describe(element).GetString(), a.name().GetString(), ValueOf(a).GetString(),
                 why.empty() ? u"is not a value this attribute can hold" : why.c_str());
      } else if (anyRead && !m_read.count(a.raw()) &&
                 unknownAttributes.emplace(element.name().GetString(), a.name().GetString()).second) {
        PrintLog(Kelo::syslog_warning, u"%s: %s has an attribute %s that this program does not know; it is left out.\n",
                 file.GetString(), Describe(element).GetString(), a.name().GetString());
      }
    }
    if (parentKnown && n > 0 && !anyRead && unknownElements.emplace(element.name().GetString()).second)
      PrintLog(Kelo::syslog_warning, u"%s: %s is an element this program does not know; it is left out.\n",
               file.GetString(), Describe(element).GetString());
    const bool known = anyRead || (parentKnown && n == 0);
    for (Kelo::dom::node c = element.first_child(); c; c = c.next_sibling())
      if (c.type() == Kelo::dom::node_element) self(self, c, known);
  };
  if (const Kelo::dom::node root = doc.root_element()) visit(visit, root, false);
  return ok;
}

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

void VelAuditElementRead(const Kelo::dom::node& element) {
  CVelReadAudit* audit = CVelReadAudit::Current();
  if (!audit || !element) return;
  const Kelo::dom::attribute_map attrs = element.attributes();
  for (long i = 0, n = attrs ? attrs.length() : 0; i < n; ++i) audit->Read(attrs.item(i));
  for (Kelo::dom::node c = element.first_child(); c; c = c.next_sibling())
    if (c.type() == Kelo::dom::node_element) VelAuditElementRead(c);
}
