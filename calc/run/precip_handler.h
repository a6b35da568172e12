#pragma once
// What the simulation context asks of a precipitation source (a rainfall
// condition): whether it covers a point, its rate there and whether it is in
// force now.
#include <cstdint>

#include "kernel/geo/latlon.h"

class IVelPrecipHandler {
 public:
  virtual ~IVelPrecipHandler() = default;
  // The source's index for the point, or -1 when it does not cover it.
  virtual int32_t Contains(const Kelo::latlon& p) const = 0;
  // The rate at an index, mm/h.
  virtual float GetRate(int32_t index) const = 0;
  virtual bool IsValid() const = 0;
};
