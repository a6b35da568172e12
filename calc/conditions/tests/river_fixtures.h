#pragma once
// River tests: projects loaded from text, rivers found by name, and a stand-in
// for the run's river adapters that records what the Build steps ask of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/ditch.h"
#include "calc/conditions/falling_river.h"
#include "calc/conditions/project.h"
#include "calc/conditions/tests/xml_test_support.h"
#include "calc/run/model/simulation.h"

namespace river_test {

inline std::string N(const CKeloString& s) { return Kelo::to_utf8(s); }

// A project of the given "conditions" children.
inline std::unique_ptr<CVelProject> LoadProject(const std::string& conditions) {
  auto project = std::make_unique<CVelProject>(nullptr);
  Kelo::dom::document doc = vel_test::Parse("<Tidewell><conditions>" + conditions + "</conditions></Tidewell>");
  EXPECT_TRUE(project->Load(doc));
  return project;
}

template <class T = CVelBaseRiver>
T* Find(CVelProject& project, const std::string& name) {
  for (CVelConditionMgr* manager : project.RiverManagers())
    for (CVelCondition* c : manager->Children())
      if (N(c->m_name.value) == name) return dynamic_cast<T*>(c);
  return nullptr;
}

inline std::string Saved(CVelProject& project) {
  Kelo::dom::document doc = Kelo::xml::createDocument(u"UTF-8");
  project.SaveRoot(doc);
  return doc.to_indented_utf8();
}

// What the adapters were asked, in order: "create falling a", "connect b" ...
struct AdapterLog {
  std::vector<std::string> calls;
  bool failCreate = false;
  RiverOne::CAssim* assim = nullptr;  // handed out by every adapter
};

class FakeAdapter : public IVelDiffusionalRiverAdapter {
 public:
  FakeAdapter(AdapterLog& log, std::string name, CVelDiffusionalRiver* river = nullptr)
      : m_log(log), m_name(std::move(name)), m_river(river) {}
  bool CreateRiver(CVelSimulation&) override {
    m_log.calls.push_back("create " + m_name);
    return !m_log.failCreate;
  }
  RiverOne::CAssim* Assimilation() const override { return m_log.assim; }
  void ConnectBankLines(CVelSimulation&) override { m_log.calls.push_back("connect " + m_name); }
  // Registers every valid gauge at the point of its place in the list, on a
  // bed 7 m high.
  void SetupAssimilation(CVelSimulation&) override {
    m_log.calls.push_back("assimilate " + m_name);
    if (!m_river) return;
    int32_t index = 0;
    for (CVelCondition* g : m_river->m_waterGauges)
      if (g->IsValid()) static_cast<CVelWaterGauge*>(g)->Register(this, index++, 7.0);
  }

 private:
  AdapterLog& m_log;
  std::string m_name;
  CVelDiffusionalRiver* m_river;
};

class FakeFactory : public IVelRiverAdapterFactory {
 public:
  explicit FakeFactory(AdapterLog& log) : m_log(log) {}
  bool CreateFallingRiver(CVelSimulation& sim, CVelFallingRiver& river) override {
    m_log.calls.push_back("create falling " + N(river.m_name.value));
    if (m_log.failCreate) return false;
    sim.rivers.adapters.push_back(std::make_unique<FakeAdapter>(m_log, N(river.m_name.value)));
    return true;
  }
  std::unique_ptr<IVelDiffusionalRiverAdapter> MakeDiffusionalRiver(CVelDiffusionalRiver& river) override {
    return std::make_unique<FakeAdapter>(m_log, N(river.m_name.value), &river);
  }
  std::unique_ptr<IVelRiverAdapter> MakeDitch(CVelDitch& ditch) override {
    return std::make_unique<FakeAdapter>(m_log, N(ditch.m_name.value));
  }

 private:
  AdapterLog& m_log;
};

}  // namespace river_test
