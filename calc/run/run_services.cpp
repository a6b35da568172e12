#include "calc/run/run_services.h"

#include "calc/run/calc_log.h"

namespace {

class BuiltInDataEnvironment : public IVelDataEnvironment {
 public:
  bool Initialize() override { return true; }
  bool LoadDataset(const Kelo::pathname& path, CNotifyHandler&) override {
    PrintLog(Kelo::syslog_error, u"%s: datasets cannot be read by this build\n", path.c_str());
    return false;
  }
};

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

std::unique_ptr<IVelDataEnvironment>& Installed() {
  static std::unique_ptr<IVelDataEnvironment> env;
  return env;
}

}  // namespace

void CNotifyHandler::notify(const char16_t* title, const char16_t* message, bool /*redraw*/) {
  if (!title && !message) return;
  PrintLog(Kelo::syslog_info, u"%s: %s\n", title ? title : u"", message ? message : u"");
}

IVelDataEnvironment& VelDataEnvironment() {
  static BuiltInDataEnvironment built_in;
  std::unique_ptr<IVelDataEnvironment>& env = Installed();
  return env ? *env : built_in;
}

std::unique_ptr<IVelDataEnvironment> SetVelDataEnvironment(std::unique_ptr<IVelDataEnvironment> env) {
  std::unique_ptr<IVelDataEnvironment> previous = std::move(Installed());
  Installed() = std::move(env);
  return previous;
}

IVelCalculation& VelCalculation() {
  static BuiltInCalculation built_in;
  std::unique_ptr<IVelCalculation>& calculation = InstalledCalculation();
  return calculation ? *calculation : built_in;
}

std::unique_ptr<IVelCalculation> SetVelCalculation(std::unique_ptr<IVelCalculation> calculation) {
  std::unique_ptr<IVelCalculation> previous = std::move(InstalledCalculation());
  InstalledCalculation() = std::move(calculation);
  return previous;
}
