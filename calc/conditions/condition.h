#pragma once
// The condition object model: every element of a project file below the root
// is a condition. A condition reads and writes its element through Exchange,
// builds itself into the engine, and feeds the engine during the time loop.
// Managers are conditions that own the conditions of one folder element.
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "calc/conditions/value_forms.h"
#include "calc/conditions/xml_context.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/geo/latlon.h"

class CVelProject;
class CVelSimulation;
class CVelCondition;

// The pending run list that CollectConditions fills.
using CVelConditionPtrList = std::vector<CVelCondition*>;

class CVelObject {
 public:
  virtual ~CVelObject() = default;
};

// The default disappearTime: 9999-12-31 14:59:59.999 as a kernel time.
inline constexpr int64_t kVelNeverDisappear = 464269071599999;

class CVelCondition : public CVelObject {
 public:
  CVelCondition(const char16_t* elementName, CVelProject* project);
  CVelCondition(const CVelCondition&) = delete;
  CVelCondition& operator=(const CVelCondition&) = delete;

  // Reads the element of the context.
  virtual void Load(CVelXmlContext& ctx);
  // Appends this condition's element under the context's element and writes
  // it; returns the new element.
  virtual Kelo::dom::node Save(CVelXmlContext& parent);
  virtual bool IsValid() const;
  virtual Kelo::latlon_range GetRange() const = 0;
  virtual void CollectConditions(CVelConditionPtrList& runList);
  virtual void Refresh();
  virtual bool Build(CVelSimulation& sim);
  virtual bool Verify();
  virtual bool Prepare(CVelSimulation& sim);
  virtual void Appear(CVelSimulation& sim);
  virtual void Disappear(CVelSimulation& sim);
  virtual void ResetInputs(CVelSimulation& sim);
  virtual void ApplyInputs(CVelSimulation& sim, double seconds);
  // The attributes the type stores; the base stores none.
  virtual void Exchange(CVelXmlContext& ctx);

  const char16_t* ElementName() const { return m_elementName; }
  CVelProject* Project() const { return m_project; }

  CVelAttr<CKeloString> m_name{u"name"};
  CVelAttr<bool> m_valid{u"valid", true};
  CVelAttr<int64_t> m_appearTime{u"appearTime", 0};
  CVelAttr<int64_t> m_disappearTime{u"disappearTime", kVelNeverDisappear};
  bool m_active = false;  // set by the time loop while the condition is active

 private:
  const char16_t* m_elementName;
  CVelProject* m_project;  // not owned
};

// An owning list in insertion order; destroying it destroys the items.
template <class T>
class CVelObjectList : public std::list<T*> {
 public:
  CVelObjectList() = default;
  CVelObjectList(const CVelObjectList&) = delete;
  CVelObjectList& operator=(const CVelObjectList&) = delete;
  virtual ~CVelObjectList() { Clear(); }

  void Clear() {
    while (!this->empty()) {
      T* item = this->front();
      this->pop_front();
      delete item;
    }
  }
  // Takes ownership.
  T* Append(std::unique_ptr<T> item) {
    this->push_back(item.get());
    return item.release();
  }
  // Builds the valid items in order; false at the first that fails.
  virtual bool Build(CVelSimulation& sim) {
    for (T* item : *this)
      if (item->IsValid() && !item->Build(sim)) return false;
    return true;
  }
};

class IVelFactory {
 public:
  // A new item of the manager's or list's type; null when it has none.
  virtual std::unique_ptr<CVelCondition> CreateCondition() = 0;

 protected:
  ~IVelFactory() = default;
};

class CVelConditionMgr : public CVelCondition, public IVelFactory {
 public:
  CVelConditionMgr(const char16_t* elementName, CVelProject* project);

  void Load(CVelXmlContext& ctx) override;
  Kelo::dom::node Save(CVelXmlContext& parent) override;
  Kelo::latlon_range GetRange() const override;
  void CollectConditions(CVelConditionPtrList& runList) override;
  void Refresh() override;
  bool Build(CVelSimulation& sim) override;
  bool Verify() override;
  bool Prepare(CVelSimulation& sim) override;
  void Appear(CVelSimulation&) override {}
  void Disappear(CVelSimulation&) override {}
  void ResetInputs(CVelSimulation&) override {}
  void ApplyInputs(CVelSimulation&, double) override {}
  virtual bool HasValidCondition() const;

  CVelObjectList<CVelCondition>& Children() { return m_children; }
  const CVelObjectList<CVelCondition>& Children() const { return m_children; }

  // Creates a condition for each child element of the context's element whose
  // tag is the element name of the factory's item, in document order, and
  // loads it. Other elements, comments and texts are skipped.
  static void LoadChildren(CVelObjectList<CVelCondition>& list, CVelXmlContext& ctx, IVelFactory& factory);

 protected:
  CVelObjectList<CVelCondition> m_children;
};

// Loads existing items from the child elements of the same tag; creates
// nothing. A tag that appears twice loads the same item twice.
void LoadFolders(CVelObjectList<CVelCondition>& list, CVelXmlContext& ctx);

// The child elements of an element in document order; nodes that are not
// elements (comments, texts, instructions) are passed over.
template <class Fn>
void ForEachChildElement(const Kelo::dom::node& parent, Fn fn) {
  for (Kelo::dom::node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == Kelo::dom::node_element) fn(child);
}
