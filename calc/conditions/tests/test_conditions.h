#pragma once
// Test conditions: a line condition that stores every base cell and records
// the operations called on it, its manager, and a container with two
// sub-item lists.
#include <memory>
#include <string>
#include <vector>

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/sub_item_list.h"

namespace vel_test {

// What happened, in order: "Build a", "Appear b" ...
using CallLog = std::vector<std::string>;

class TestItem : public CVelPolygon {
 public:
  TestItem(const char16_t* element, CVelProject* project, CallLog* log = nullptr)
      : CVelPolygon(element, project), m_log(log) {}

  void Exchange(CVelXmlContext& ctx) override {
    auto attrs = ctx.Attributes();
    ExchangeStringAttribute(ctx, attrs, m_name);
    ExchangeBoolAttribute(ctx, attrs, m_valid);
    ExchangeInt64Attribute(ctx, attrs, m_appearTime);
    ExchangeInt64Attribute(ctx, attrs, m_disappearTime);
    ExchangeStringAttribute(ctx, attrs, m_lineStyle);
    ExchangeStringAttribute(ctx, attrs, m_fillStyle);
    ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
  }
  bool Verify() override { return Note("Verify", verifyResult); }
  bool Build(CVelSimulation&) override { return Note("Build", buildResult); }
  bool Prepare(CVelSimulation&) override { return Note("Prepare", prepareResult); }
  void Refresh() override { Note("Refresh", true); }
  void Appear(CVelSimulation&) override { Note("Appear", true); }
  void Disappear(CVelSimulation&) override { Note("Disappear", true); }
  void ResetInputs(CVelSimulation&) override { Note("Reset", true); }
  // Keeps the seconds of the latest call; -1 means that no call has come yet.
  void ApplyInputs(CVelSimulation&, double seconds) override {
    Note("Apply", true);
    lastSeconds = seconds;
  }
  void SetOwner(CVelCondition* owner) { m_owner = owner; }

  bool verifyResult = true;
  bool buildResult = true;
  bool prepareResult = true;
  double lastSeconds = -1;
  CVelCondition* m_owner = nullptr;
  CallLog* m_log;

 private:
  // Takes the name at the moment of the call, so an item logged before Exchange has read its name
  // shows whatever m_name holds then. The result passes straight through, which lets a step log
  // and answer in one return. With a null log nothing is recorded.
  bool Note(const char* what, bool result) {
    if (m_log) m_log->push_back(std::string(what) + " " + Kelo::to_utf8(m_name.value));
    return result;
  }
};

class TestMgr : public CVelPolygonMgr {
 public:
  // Both the item text and the log are kept as bare pointers, so they must stay valid as long as
  // the manager creates items.
  TestMgr(const char16_t* folder, const char16_t* item, CVelProject* project, CallLog* log = nullptr)
      : CVelPolygonMgr(folder, project), m_item(item), m_log(log) {}
  std::unique_ptr<CVelCondition> CreateCondition() override {
    return std::make_unique<TestItem>(m_item, Project(), m_log);
  }
  // Walks from the first child, so i must be less than the number of children. The cast holds for
  // children that came from CreateCondition.
  TestItem& Item(size_t i) {
    auto it = Children().begin();
    std::advance(it, ptrdiff_t(i));
    return static_cast<TestItem&>(**it);
  }

 private:
  const char16_t* m_item;
  CallLog* m_log;
};

class TestSubItem : public TestItem {
 public:
  explicit TestSubItem(CVelProject* project) : TestItem(u"sub", project, s_log) {}
  // Read when an item is constructed, not when it logs: changing it later leaves existing items on
  // the old log. Reset it after a test, or later items would write to a log that may be gone.
  static inline CallLog* s_log = nullptr;
};

// A container with the lists "firsts" and "seconds", registered in that order.
class TestContainer : public CVelSubItemListContainer<CVelPolygon> {
 public:
  // Registration waits for the body because both list members must be constructed first.
  explicit TestContainer(CVelProject* project)
      : CVelSubItemListContainer<CVelPolygon>(u"holder", project), firsts(u"firsts", this), seconds(u"seconds", this) {
    RegisterSubItemList(firsts);
    RegisterSubItemList(seconds);
  }
  void Exchange(CVelXmlContext& ctx) override {
    auto attrs = ctx.Attributes();
    ExchangeStringAttribute(ctx, attrs, m_name);
  }

  CVelSubItemListOf<TestSubItem, CVelCondition> firsts;
  CVelSubItemListOf<TestSubItem, CVelCondition> seconds;
};

}  // namespace vel_test
