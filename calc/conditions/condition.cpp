// The condition object model (see condition.h).
#include "calc/conditions/condition.h"

#include "calc/run/services/calc_log.h"
#include "kernel/xml/xml_document.h"

namespace dom = Kelo::dom;

// Keeps the pointer to the name, not a copy, so the text must outlive the condition; the string
// literals the types pass do.
CVelCondition::CVelCondition(const char16_t* elementName, CVelProject* project)
    : m_elementName(elementName), m_project(project) {}

void CVelCondition::Load(CVelXmlContext& ctx) { Exchange(ctx); }

// Takes the parent's context and creates the element itself, whereas Load is handed a context
// already on the condition's own element. Both end in the same virtual Exchange, so an attribute
// listed there is both read and written.
dom::node CVelCondition::Save(CVelXmlContext& parent) {
  dom::node element = Kelo::xml::createChildElement(parent.document, parent.element, m_elementName);
  CVelXmlContext ctx = parent.Child(element);
  Exchange(ctx);
  return element;
}

bool CVelCondition::IsValid() const { return m_valid.value; }
// The list gets a plain pointer without ownership, so conditions must outlive it. One that is not
// valid is left out here and so never reaches the time loop.
void CVelCondition::CollectConditions(CVelConditionPtrList& runList) {
  if (IsValid()) runList.push_back(this);
}
void CVelCondition::Refresh() {}
// The defaults of Build, Verify and Prepare return true so that a type without such a step does
// not stop the pass over its siblings.
bool CVelCondition::Build(CVelSimulation&) { return true; }
bool CVelCondition::Verify() { return true; }
bool CVelCondition::Prepare(CVelSimulation&) { return true; }
void CVelCondition::Appear(CVelSimulation&) {}
void CVelCondition::Disappear(CVelSimulation&) {}
void CVelCondition::ResetInputs(CVelSimulation&) {}
void CVelCondition::ApplyInputs(CVelSimulation&, double) {}
void CVelCondition::Exchange(CVelXmlContext&) {}

CVelConditionMgr::CVelConditionMgr(const char16_t* elementName, CVelProject* project)
    : CVelCondition(elementName, project) {}

void CVelConditionMgr::Load(CVelXmlContext& ctx) {
  Exchange(ctx);
  LoadChildren(m_children, ctx, *this);
}

// The base call creates the element and writes the manager's attributes; the children then go
// under that same element. They are saved without a test of IsValid, so a condition that is
// switched off stays in the project.
dom::node CVelConditionMgr::Save(CVelXmlContext& parent) {
  dom::node element = CVelCondition::Save(parent);
  CVelXmlContext ctx = parent.Child(element);
  for (CVelCondition* child : m_children) child->Save(ctx);
  return element;
}

// Starts from an invalidated range so that only the children shape the result; a manager without
// children returns it still invalidated.
Kelo::latlon_range CVelConditionMgr::GetRange() const {
  Kelo::latlon_range range;
  range.invalidate();
  // A child's all-zero range is the range of an empty line: skipped.
  for (const CVelCondition* child : m_children) range.update_range(child->GetRange(), false);
  return range;
}

// Passes the list down and does not add itself, so the run list holds the conditions at the
// leaves, in folder and then child order.
void CVelConditionMgr::CollectConditions(CVelConditionPtrList& runList) {
  for (CVelCondition* child : m_children) child->CollectConditions(runList);
}

void CVelConditionMgr::Refresh() {
  for (CVelCondition* child : m_children) child->Refresh();
}

bool CVelConditionMgr::Build(CVelSimulation& sim) { return m_children.Build(sim); }

bool CVelConditionMgr::Verify() {
  for (CVelCondition* child : m_children)
    if (!child->Verify()) return false;
  return true;
}

bool CVelConditionMgr::Prepare(CVelSimulation& sim) {
  for (CVelCondition* child : m_children) {
    // The order of the test matters: a child that is not valid is passed over before its Prepare
    // can run.
    if (!child->IsValid() || child->Prepare(sim)) continue;
    // The condition's own message said what; this says which (a folder's
    // failing child has said it already).
    if (!dynamic_cast<const CVelConditionMgr*>(child))
      PrintLog(Kelo::syslog_error, u"The condition <%s> \"%s\" cannot be prepared.\n", child->ElementName(),
               child->m_name.value.GetString());
    return false;
  }
  return true;
}

bool CVelConditionMgr::HasValidCondition() const {
  for (const CVelCondition* child : m_children)
    if (child->IsValid()) return true;
  return false;
}

void CVelConditionMgr::LoadChildren(CVelObjectList<CVelCondition>& list, CVelXmlContext& ctx, IVelFactory& factory) {
  ForEachChildElement(ctx.element, [&](const dom::node& child) {
    // The wanted tag is known only from an item, so one is made for each element and freed again
    // if the tag differs. A null item means that the factory creates nothing.
    std::unique_ptr<CVelCondition> item = factory.CreateCondition();
    if (!item) return;
    if (child.name().Compare(item->ElementName()) != 0) return;  // another type's element
    // The list owns the item before it is loaded, so an exception from Load does not leak it.
    // Items are appended without clearing the list: loading twice adds to what is there.
    CVelCondition* added = list.Append(std::move(item));
    CVelXmlContext childCtx = ctx.Child(child);
    added->Load(childCtx);
  });
}

// Two folders of the same tag merge, because a manager's Load appends: a project with one "pumps"
// element of three pumps and another of two ends with five in the one manager.
void LoadFolders(CVelObjectList<CVelCondition>& list, CVelXmlContext& ctx) {
  ForEachChildElement(ctx.element, [&](const dom::node& child) {
    CKeloString tag = child.name();
    for (CVelCondition* item : list) {
      if (tag.Compare(item->ElementName()) != 0) continue;
      CVelXmlContext childCtx = ctx.Child(child);
      item->Load(childCtx);
    }
  });
}
