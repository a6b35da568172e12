#pragma once
// The falling river (folder "rivers", element "river"): a river built into
// the engine through the run's falling-river adapter.
#include "calc/conditions/river.h"

class CVelFallingRiver : public CVelRiver {
 public:
  explicit CVelFallingRiver(CVelProject* project) : CVelRiver(u"river", project) {}

  void Exchange(CVelXmlContext& ctx) override;
  // Hands the river to the run's adapter factory; false when the engine
  // river cannot be set up (the adapter writes its own message).
  bool Build(CVelSimulation& sim) override;
  // Another falling river.
  bool AcceptUpstream(const CVelBaseRiver& other) const override;
};
