/*
 * Makes sure the graphics driver holds a profile of a given name that lists a given program,
 * adding whichever of the two is missing. The driver steps run in a fixed order: initialize,
 * create_session, load_settings, the lookups and additions, then save_settings. destroy_session
 * and unload follow whether those inner steps gave true or false. Statuses pass through
 * driver_calls::check, which logs a failure and hands the status back to branch on. The short
 * overload supplies absent_driver, which answers library_not_found, so there the sequence ends at
 * its first step.
 */
#include "kernel/foundation/driver_profile.h"

#include "kernel/foundation/syslog.h"

namespace Kelo {
namespace {

// Written only into a profile that this code has just created; a profile found by name keeps the
// value it has.
constexpr uint32_t optimus_setting_id = 0x10F9DC81;
constexpr size_t max_application_name = 2048;

class absent_driver final : public gpu_driver {
 public:
  int initialize() override { return library_not_found; }
  int unload() override { return library_not_found; }
  int create_session(session*) override { return library_not_found; }
  int destroy_session(session) override { return library_not_found; }
  int load_settings(session) override { return library_not_found; }
  int save_settings(session) override { return library_not_found; }
  int find_profile_by_name(session, const char16_t*, profile*) override { return library_not_found; }
  int create_profile(session, const profile_info&, profile*) override { return library_not_found; }
  int set_setting(session, profile, const setting&) override { return library_not_found; }
  int get_profile_info(session, profile, profile_info*) override { return library_not_found; }
  int get_application_info(session, profile, const char16_t*, application_info*) override {
    return library_not_found;
  }
  int create_application(session, profile, const application_info&) override { return library_not_found; }
  // driver_calls::check builds its log line from this text, so even the absent driver has to
  // answer for its own status. Codes without a case of their own share one general text.
  CKeloString status_text(int status) const override {
    switch (status) {
      case ok: return CKeloString(u"Success");
      case library_not_found: return CKeloString(u"No graphics driver library on this system");
      case profile_not_found: return CKeloString(u"Profile not found");
      case executable_not_found: return CKeloString(u"Executable not found in the profile");
      default: return CKeloString(u"Driver error");
    }
  }
};

// Runs one driver call and logs it when it fails. A system without the
// vendor's library is no fault: that is said, not logged as an error.
struct driver_calls {
  // Both members are references, so the object must not outlive the driver and the log.
  // NvCreateProfile keeps it as a local.
  gpu_driver& driver;
  const syslog& log;
  // Returns the status unchanged, so one expression can log a call and test it.
  int check(const char* name, int status) const {
    if (status != gpu_driver::ok)
      log.format(status == gpu_driver::library_not_found ? syslog_info : syslog_error, u"%S: %d: %s\n", name, status,
                 driver.status_text(status).GetString());
    return status;
  }
};

}  // namespace

gpu_driver::~gpu_driver() = default;

gpu_driver& system_gpu_driver() {
  // Built on the first call and kept until the program exits, so the returned reference stays
  // valid for callers that hold on to it.
  static absent_driver driver;
  return driver;
}

bool NvCreateProfile(const char16_t* profile_name, const char16_t* application, bool* changed) {
  return NvCreateProfile(system_gpu_driver(), KeloGetSysLog(), profile_name, application, changed);
}

bool NvCreateProfile(gpu_driver& driver, const syslog& log, const char16_t* profile_name,
                     const char16_t* application, bool* changed) {
  // Cleared before anything can fail, so an early return or an exception leaves false and not the
  // caller's old value.
  if (changed) *changed = false;
  driver_calls call{driver, log};
  try {
    if (call.check("NvAPI_Initialize", driver.initialize()) != gpu_driver::ok) return false;
    bool result = false;
    gpu_driver::session session = nullptr;
    if (call.check("NvAPI_DRS_CreateSession", driver.create_session(&session)) == gpu_driver::ok) {
      // The steps sit in a lambda so that an early return leaves only the lambda; control still
      // reaches destroy_session and unload below.
      result = [&] {
        if (call.check("NvAPI_DRS_LoadSettings", driver.load_settings(session)) != gpu_driver::ok) return false;
        gpu_driver::profile profile = nullptr;
        // Not passed to check at once, because a missing profile is an expected answer that leads
        // to creating it. Other failures are logged and end the run.
        int found = driver.find_profile_by_name(session, profile_name, &profile);
        if (found == gpu_driver::profile_not_found) {
          call.check("NvAPI_DRS_FindProfileByName", found);
          gpu_driver::profile_info info;
          info.name = profile_name;
          info.gpu_support = 1;
          if (call.check("NvAPI_DRS_CreateProfile", driver.create_profile(session, info, &profile)) != gpu_driver::ok)
            return false;
          // A failure here returns before save_settings, so a profile without its setting is not
          // saved by this function.
          gpu_driver::setting s;
          s.name = u"Enable application for Optimus";
          s.id = optimus_setting_id;
          s.current = 1;
          s.predefined_value = 1;
          s.is_predefined = true;
          s.predefined_valid = true;
          if (call.check("NvAPI_DRS_SetSetting", driver.set_setting(session, profile, s)) != gpu_driver::ok)
            return false;
        } else if (call.check("NvAPI_DRS_FindProfileByName", found) != gpu_driver::ok) {
          return false;
        }
        gpu_driver::profile_info info;
        if (call.check("NvAPI_DRS_GetProfileInfo", driver.get_profile_info(session, profile, &info)) !=
            gpu_driver::ok)
          return false;
        // A null application becomes an empty name. The lower-cased name serves both the lookup
        // and the new entry, so "Game.EXE" and "game.exe" lead to the same entry.
        CKeloString name(application ? application : u"");
        if (size_t(name.GetLength()) > max_application_name) name.Truncate(int(max_application_name));
        name.MakeLower();
        gpu_driver::application_info app;
        // Three outcomes: ok means the program is already listed, so nothing is saved and changed
        // stays false; executable_not_found goes on to add it; anything else gives up.
        int have = driver.get_application_info(session, profile, name.GetString(), &app);
        if (have == gpu_driver::ok) return true;
        call.check("NvAPI_DRS_GetApplicationInfo", have);
        if (have != gpu_driver::executable_not_found) return false;
        gpu_driver::application_info add;
        add.name = name;
        if (call.check("NvAPI_DRS_CreateApplication", driver.create_application(session, profile, add)) !=
            gpu_driver::ok)
          return false;
        if (call.check("NvAPI_DRS_SaveSettings", driver.save_settings(session)) != gpu_driver::ok) return false;
        // Set only after the save has succeeded, so true means both added and saved.
        if (changed) *changed = true;
        return true;
      }();
      // A failure to close is logged but does not alter the result, which was settled by the steps
      // above.
      call.check("NvAPI_DRS_DestroySession", driver.destroy_session(session));
    }
    call.check("NvAPI_Unload", driver.unload());
    return result;
  } catch (...) {
    // An exception thrown inside the try block ends here as a log entry and false, so callers have
    // one kind of failure to handle.
    log.format(syslog_error, u"NvCreateProfile: the driver call failed\n");
    return false;
  }
}

}  // namespace Kelo
