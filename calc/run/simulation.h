#pragma once
// The simulation context that the calculation run hands to every condition's
// Prepare, Build and time-loop operations. It holds the engine handles, the
// mesh and the projection of a run; what the conditions built so far need of
// it is nothing beyond its identity.
class CVelSimulation {
 public:
  CVelSimulation() = default;
  CVelSimulation(const CVelSimulation&) = delete;
  CVelSimulation& operator=(const CVelSimulation&) = delete;
};
