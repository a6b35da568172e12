#pragma once
// What loading a project asks of condition types that are built elsewhere:
// the rainfall condition takes the extra-rainfall request, diffusional rivers
// list their water gauges, gauges give their telemeter codes and observed
// series, and river conditions link themselves downstream. The types answer
// these by deriving from the interfaces; the project finds them by type.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "calc/conditions/value_forms.h"
#include "kernel/foundation/kelo_string.h"

class CVelCondition;
class CVelConditionMgr;

// The extra rainfall a forecast run adds after its reference time.
struct CVelExtraRainfall {
  bool enabled = false;
  float rate = 0;         // millimetres per hour
  int64_t startTime = 0;  // kernel milliseconds
};

// The manager of rainfall conditions.
class IVelRainfallManager {
 public:
  virtual ~IVelRainfallManager() = default;
};

class IVelRainfallCondition {
 public:
  virtual ~IVelRainfallCondition() = default;
  virtual void SetExtraRainfall(const CVelExtraRainfall& request) = 0;
};

// The manager of rivers that carry water gauges (diffusional rivers).
class IVelGaugedRiverManager {
 public:
  virtual ~IVelGaugedRiverManager() = default;
};

class IVelGaugedRiver {
 public:
  virtual ~IVelGaugedRiver() = default;
  // The river's water gauges in list order.
  virtual std::vector<CVelCondition*> WaterGauges() const = 0;
};

class IVelObservedGauge {
 public:
  virtual ~IVelObservedGauge() = default;
  virtual const CKeloString& StationCode() const = 0;
  virtual const CKeloString& PointCode() const = 0;
  // The observed readings: (seconds since the start, reading).
  virtual CVelPairTable& ObservedValues() = 0;
};

// A river condition that links itself to the river downstream of it.
class IVelDownstreamLink {
 public:
  virtual ~IVelDownstreamLink() = default;
  virtual void LinkDownstream(const std::vector<CVelConditionMgr*>& riverManagers) = 0;
};

// The gauges that report telemeter readings, by (station code, point code).
struct CVelGaugeEntry {
  CVelCondition* river = nullptr;
  IVelObservedGauge* gauge = nullptr;
};
using CVelGaugeKey = std::pair<std::u16string, std::u16string>;
using CVelGaugeMap = std::map<CVelGaugeKey, CVelGaugeEntry>;

// A river condition that storages and their links find by its "id".
class IVelRiverIdentity {
 public:
  virtual ~IVelRiverIdentity() = default;
  virtual int32_t RiverId() const = 0;
};
