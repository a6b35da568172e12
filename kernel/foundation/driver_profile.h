#pragma once
// Graphics-driver application profiles: on computers with switchable
// graphics the 3-D view should run on the discrete GPU, which the driver
// decides by an application profile. NvCreateProfile makes sure a profile of
// a given name exists and lists the program. The driver's settings are
// reached through gpu_driver, an interface of our own; on a machine without
// such a driver its initialisation fails, the failure is logged and the
// program goes on.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class syslog;

class KELOBASE_API gpu_driver {
 public:
  using session = void*;
  using profile = void*;

  // Status codes of the driver's settings calls.
  enum status : int {
    ok = 0,
    error = -1,
    library_not_found = -2,
    profile_not_found = -163,
    executable_not_found = -166,
  };

  struct profile_info {
    uint32_t version = 1;
    CKeloString name;
    uint32_t gpu_support = 0;  // bit 0: GeForce
    bool predefined = false;
  };
  struct setting {
    uint32_t version = 1;
    CKeloString name;
    uint32_t id = 0;
    uint32_t type = 0;      // 0: a 32-bit value
    uint32_t location = 0;  // 0: the current profile
    uint32_t current = 0;
    uint32_t predefined_value = 0;
    bool is_predefined = false;
    bool predefined_valid = false;
  };
  struct application_info {
    uint32_t version = 1;
    CKeloString name;
    bool predefined = false;
  };

  virtual ~gpu_driver();
  virtual int initialize() = 0;
  virtual int unload() = 0;
  virtual int create_session(session* out) = 0;
  virtual int destroy_session(session s) = 0;
  virtual int load_settings(session s) = 0;
  virtual int save_settings(session s) = 0;
  virtual int find_profile_by_name(session s, const char16_t* name, profile* out) = 0;
  virtual int create_profile(session s, const profile_info& info, profile* out) = 0;
  virtual int set_setting(session s, profile p, const setting& value) = 0;
  virtual int get_profile_info(session s, profile p, profile_info* out) = 0;
  virtual int get_application_info(session s, profile p, const char16_t* name, application_info* out) = 0;
  virtual int create_application(session s, profile p, const application_info& info) = 0;
  virtual CKeloString status_text(int status) const = 0;
};

// The driver of this machine (none on this platform: initialisation fails).
KELOBASE_API gpu_driver& system_gpu_driver();

// True when the application is in the profile at the end; changed (may be
// null) tells whether it was added and the settings saved. Failures go to the
// process log (or the given log) and give false.
KELOBASE_API bool NvCreateProfile(const char16_t* profile_name, const char16_t* application, bool* changed);
KELOBASE_API bool NvCreateProfile(gpu_driver& driver, const syslog& log, const char16_t* profile_name,
                                  const char16_t* application, bool* changed);

}  // namespace Kelo
