#pragma once
// What the run's fuzz targets share: logs kept quiet, and an observed gauge
// of one station and point that keeps the values read for it.
#include "calc/conditions/project_links.h"
#include "calc/run/services/calc_log.h"
#include "kernel/foundation/syslog.h"

namespace calc_fuzz {

// The run's own log and the kernel's system log write nothing.
inline void quiet_logs() {
  static const bool quiet = [] {
    CalcOwnLog().set_disable_output(true);
    Kelo::KeloGetSysLog().set_disable_output(true);
    return true;
  }();
  (void)quiet;
}

struct observed_gauge : IVelObservedGauge {
  CKeloString station{u"S1"}, point;
  CVelPairTable observed;
  const CKeloString& StationCode() const override { return station; }
  const CKeloString& PointCode() const override { return point; }
  CVelPairTable& ObservedValues() override { return observed; }
};

}  // namespace calc_fuzz
