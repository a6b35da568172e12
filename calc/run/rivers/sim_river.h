#pragma once
// The adapter of a river drawn as a centre line, two bank lines and cross
// sections (the falling and the diffusional river): one engine cell per
// cross section, sections added where the given ones lie further apart than
// the river's maxTransverseInterval, the bank lines as side points, the
// discharge rating of each section, an inlet at the upstream end and a
// boundary at the downstream end. It writes no step of its own; only its
// subclasses are made.
#include <array>
#include <cstdint>
#include <vector>

#include "calc/conditions/projection.h"
#include "calc/conditions/transverse_line.h"
#include "calc/run/rivers/sim_base_river.h"
#include "kernel/geo/latlon.h"

class CVelRiver;

// One engine cell: its cross section (one counted reference) and where the
// section crosses the left and right bank lines.
struct RiverSectionEntry {
  CVelTransverseLinePtr line;
  Kelo::latlon left;
  Kelo::latlon right;
};

// A bank-line point with its S (minus its distance along the river).
struct BankPoint {
  double s = 0;
  Kelo::latlon point;
};

class CVelSimRiver : public CVelBaseSimRiver {
 public:
  explicit CVelSimRiver(CVelRiver& condition);
  ~CVelSimRiver() override;

  // Builds and configures the engine river; false leaves the adapter to be
  // destroyed by its creator.
  bool CreateRiver(CVelSimulation& sim) override;
  // Kinds 1, 12 and 9.
  bool WriteGeometry(CVelSimulation& sim, CVelLogWriter& writer) override;
  // The base digest, then the points of every section.
  uint64_t HashSetup(Kelo::MD5_CTX& md5) override;
  // The boundary at the downstream end (cell count - 1).
  virtual void AddDownstreamBoundary(int32_t cellCount);

  // One cross section into the engine river; false for fewer than 3 points.
  bool AddSection(CVelSimulation& sim, const RiverSectionEntry& entry);
  // Appends the sections interpolated between two consecutive lines.
  bool Densify(const Projection::IProjection& local, const CVelTransverseLine& previous,
               const CVelTransverseLine& next);

  CVelRiver& River() const;
  const std::vector<RiverSectionEntry>& Sections() const { return m_sections; }
  // Left bank [0], right bank [1], each sorted by S.
  const std::array<std::vector<BankPoint>, 2>& Banks() const { return m_banks; }

 protected:
  std::vector<RiverSectionEntry> m_sections;
  std::array<std::vector<BankPoint>, 2> m_banks;
};
