/*
 * Hands out the calculation runs use: the installed one, or else a built-in that logs an error and
 * fails.
 */
#include "calc/run/run_services.h"

#include "calc/run/calc_log.h"

namespace {

class BuiltInCalculation : public IVelCalculation {
 public:
  bool Calculate(CVelCalcApp&, CVelProject&) override {
    PrintLog(Kelo::syslog_error, u"The calculation cannot be run by this build.\n");
    return false;
  }
};

std::unique_ptr<IVelCalculation>& InstalledCalculation() {
  static std::unique_ptr<IVelCalculation> calculation;
  return calculation;
}

}  // namespace

IVelCalculation& VelCalculation() {
  static BuiltInCalculation built_in;
  std::unique_ptr<IVelCalculation>& calculation = InstalledCalculation();
  return calculation ? *calculation : built_in;
}

// Ownership passes to the caller, so references to the previous calculation last only as long as
// the returned pointer; null means the built-in was in use.
std::unique_ptr<IVelCalculation> SetVelCalculation(std::unique_ptr<IVelCalculation> calculation) {
  std::unique_ptr<IVelCalculation> previous = std::move(InstalledCalculation());
  InstalledCalculation() = std::move(calculation);
  return previous;
}
