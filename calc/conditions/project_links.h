#pragma once
// What loading a project asks of condition types that are built elsewhere:
// the rainfall condition takes the extra-rainfall request and the project's
// inputs, diffusional rivers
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
#include "kernel/foundation/stdio_file.h"

class CVelCondition;
class CVelConditionMgr;

// The extra rainfall a forecast run adds after its reference time.
struct CVelExtraRainfall {
  bool enabled = false;
  float rate = 0;         // millimetres per hour
  int64_t startTime = 0;  // kernel milliseconds
};

// What a rainfall reads from its project while it runs: the data file it
// names, and the run's start that its frame times count from. The project
// offers this so that the rainfall needs nothing of the project itself.
class IVelProjectInputs {
 public:
  virtual ~IVelProjectInputs() = default;
  // Opens a data file named by a condition; logs and returns false when it cannot.
  virtual bool OpenDataFile(Kelo::stdio_file_ex& file, const CKeloString& name) = 0;
  // The run's start, kernel milliseconds.
  virtual int64_t SimTime() const = 0;
};

// The manager of rainfall conditions.
class IVelRainfallManager {
 public:
  virtual ~IVelRainfallManager() = default;
  // The project hands itself in when it builds its folder; the manager passes
  // it to each rainfall it makes. Not owned.
  virtual void SetProjectInputs(IVelProjectInputs* inputs) = 0;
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
