#pragma once
// Sub-item lists: the items a condition holds under an element of its own
// ("waterGauges", "deversoirs" and the like), and the container that loads,
// saves, builds and drives them.
#include <memory>
#include <vector>

#include "calc/conditions/condition.h"
#include "kernel/xml/xml_document.h"

class CVelSubItemList : public CVelObjectList<CVelCondition>, public IVelFactory {
 public:
  CVelSubItemList(const char16_t* elementName, CVelCondition* owner) : m_elementName(elementName), m_owner(owner) {}

  const char16_t* ElementName() const { return m_elementName; }
  CVelCondition* Owner() const { return m_owner; }

 private:
  const char16_t* m_elementName;
  CVelCondition* m_owner;  // the condition that holds the list
};

// A list whose items are Item, created with the owner's project and told
// their owner: Item(CVelProject*) and Item::SetOwner(OwnerT*).
template <class Item, class OwnerT>
class CVelSubItemListOf : public CVelSubItemList {
 public:
  CVelSubItemListOf(const char16_t* elementName, OwnerT* owner)
      : CVelSubItemList(elementName, owner), m_typedOwner(owner) {}

  std::unique_ptr<CVelCondition> CreateCondition() override {
    auto item = std::make_unique<Item>(m_typedOwner->Project());
    item->SetOwner(m_typedOwner);
    return item;
  }

 private:
  OwnerT* m_typedOwner;
};

// A condition that holds sub-item lists. The derived class owns the lists
// and registers each in its constructor; the container only points at them.
template <class Base>
class CVelSubItemListContainer : public Base {
 public:
  using Base::Base;

  void RegisterSubItemList(CVelSubItemList& list) { m_subItemLists.push_back(&list); }
  const std::vector<CVelSubItemList*>& SubItemLists() const { return m_subItemLists; }

  void Load(CVelXmlContext& ctx) override {
    this->Exchange(ctx);
    ForEachChildElement(ctx.element, [&](const Kelo::dom::node& child) {
      CKeloString tag = child.name();
      for (CVelSubItemList* list : m_subItemLists) {
        if (tag.Compare(list->ElementName()) != 0) continue;
        CVelXmlContext childCtx = ctx.Child(child);
        CVelConditionMgr::LoadChildren(*list, childCtx, *list);
      }
    });
  }

  Kelo::dom::node Save(CVelXmlContext& parent) override {
    Kelo::dom::node element = CVelCondition::Save(parent);
    for (CVelSubItemList* list : m_subItemLists) {
      Kelo::dom::node listElement = Kelo::xml::createChildElement(parent.document, element, list->ElementName());
      CVelXmlContext listCtx = parent.Child(listElement);
      for (CVelCondition* item : *list) item->Save(listCtx);
    }
    return element;
  }

  bool Build(CVelSimulation& sim) override {
    for (CVelSubItemList* list : m_subItemLists)
      if (!list->Build(sim)) return false;
    return true;
  }

  void Appear(CVelSimulation& sim) override {
    ForEachValidItem([&](CVelCondition& item) { item.Appear(sim); });
  }
  void Disappear(CVelSimulation& sim) override {
    ForEachValidItem([&](CVelCondition& item) { item.Disappear(sim); });
  }
  void ResetInputs(CVelSimulation& sim) override {
    ForEachValidItem([&](CVelCondition& item) { item.ResetInputs(sim); });
  }
  void ApplyInputs(CVelSimulation& sim, double seconds) override {
    ForEachValidItem([&](CVelCondition& item) { item.ApplyInputs(sim, seconds); });
  }

 private:
  template <class Fn>
  void ForEachValidItem(Fn fn) {
    for (CVelSubItemList* list : m_subItemLists)
      for (CVelCondition* item : *list)
        if (item->IsValid()) fn(*item);
  }

  std::vector<CVelSubItemList*> m_subItemLists;
};
