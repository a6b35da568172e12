#pragma once
// What reading a project found it could not use. The attribute forms keep
// a value whose text does not read and skip what nobody asks for; a run
// must not go on silently with either. While an audit is installed on the
// reading thread, the forms note every attribute they read, and every one
// whose text is not a value of its form; conditions refuse values they can
// never hold. Report then names them, with the elements and attributes no
// reader asked for.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"

class CVelReadAudit {
 public:
  CVelReadAudit();
  ~CVelReadAudit();
  CVelReadAudit(const CVelReadAudit&) = delete;
  CVelReadAudit& operator=(const CVelReadAudit&) = delete;

  // The audit installed on this thread, or none.
  static CVelReadAudit* Current();

  // An attribute a form asked for, present in the element.
  void Read(const Kelo::dom::node& attribute);
  // An attribute (or an element of text, such as a coord) whose value cannot
  // be used, and why ("" for a text that is not a value of its form).
  void Refuse(const Kelo::dom::node& attribute, const char16_t* why = u"");
  // A value that is used, though not all of it as written (a table cut
  // short or with values past its count), and what the run makes of it.
  void Note(const Kelo::dom::node& attribute, const char16_t* what);
  // An element a reader other than the forms took in.
  void Took(const Kelo::dom::node& element);

  // Logs the refused values as errors, the noted ones and the unknown
  // elements and attributes as warnings, each once, naming the file. False when a value
  // was refused.
  bool Report(const Kelo::dom::document& doc, const CKeloString& file) const;

 private:
  std::unordered_set<void*> m_read;
  std::unordered_set<void*> m_took;  // elements other readers took in
  std::unordered_map<void*, std::u16string> m_refused;
  std::unordered_map<void*, std::u16string> m_noted;
  CVelReadAudit* m_previous = nullptr;
};

// For the forms: note the attribute `name` of `attrs` as read, or refused
// when `parsed` is false.
void VelAuditAttribute(const Kelo::dom::attribute_map& attrs, const char16_t* name, bool parsed);
// For conditions: refuse the attribute `name` of `attrs`, saying why.
void VelRefuseAttribute(const Kelo::dom::attribute_map& attrs, const char16_t* name, const char16_t* why);
// For the forms: note that the attribute `name` of `attrs` is used other
// than as written, saying how (a warning).
void VelNoteAttribute(const Kelo::dom::attribute_map& attrs, const char16_t* name, const char16_t* what);
// For readers other than the forms: refuse the text of `element`, saying why.
void VelRefuseElement(const Kelo::dom::node& element, const char16_t* why);
// For readers other than the forms: the element and all below it are read.
void VelAuditElementRead(const Kelo::dom::node& element);
