#pragma once
// What the simulation context asks of a precipitation source (a rainfall
// condition): whether it covers a point, its rate there and whether it is in
// force now.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kernel/geo/latlon.h"

class CVelSimulation;

// Receives a handler's area: the points and their size in bytes.
class IVelAreaSink {
 public:
  virtual void OnArea(const Kelo::latlon* points, size_t bytes) = 0;

 protected:
  ~IVelAreaSink() = default;
};

class IVelPrecipHandler {
 public:
  virtual ~IVelPrecipHandler() = default;
  // The source's index for the point, or -1 when it does not cover it.
  virtual int32_t Contains(const Kelo::latlon& p) const = 0;
  // The rate at an index, mm/h.
  virtual float GetRate(int32_t index) const = 0;
  // The time (seconds since the start) the current rates belong to, for the
  // engine time t.
  virtual double GetRateTime(double t) const { return t; }
  // Whether the source is in force now (between its appearance and its
  // disappearance). Named apart from a condition's validity, which a
  // condition that is also a handler keeps.
  virtual bool IsActive() const = 0;
  virtual void EnumerateArea(IVelAreaSink&) const {}
  // The source's whole area (m2) and the rain it sets over it now (m3/s),
  // and how it is named to the user; 0 and empty for a source that does not
  // know its area.
  virtual double Area() const { return 0; }
  virtual double AreaRate() const { return 0; }
  virtual std::u16string SourceName() const { return {}; }
  // Draws the source's current data.
  virtual void OnRainfallData(CVelSimulation&) {}
};
