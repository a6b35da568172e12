// Driver application profiles through a fake driver that keeps its profiles
// in memory and records every call.
#include "kernel/foundation/driver_profile.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kernel/foundation/syslog.h"
#include "kernel/foundation/tests/temp_tree.h"

namespace driver_profile_test {

namespace {

using Kelo::gpu_driver;

// The handles given out as profile point at entries of the profiles map. A std::map never moves
// its entries when others are added, so a handle stays valid for as long as the entry exists.
class fake_driver : public gpu_driver {
 public:
  std::vector<std::string> calls;
  std::map<std::string, int> fail;  // call name -> status to answer
  std::map<std::u16string, std::set<std::u16string>> profiles;
  std::vector<setting> settings;
  int saves = 0;

  // Records the name before looking up the status, so a call scripted to fail still shows up in
  // calls. With fail["load"] = -1, load_settings() adds "load" and returns -1; a name without an
  // entry answers ok.
  int answer(const char* name) {
    calls.push_back(name);
    auto it = fail.find(name);
    return it == fail.end() ? ok : it->second;
  }
  int initialize() override { return answer("init"); }
  int unload() override { return answer("unload"); }
  // The session handle is the fake itself and is set even when the scripted status is a failure.
  int create_session(session* s) override {
    *s = this;
    return answer("create_session");
  }
  int destroy_session(session) override { return answer("destroy_session"); }
  int load_settings(session) override { return answer("load"); }
  int save_settings(session) override {
    int st = answer("save");
    // Only a save that succeeds is counted, while calls also holds the failed ones.
    saves += st == ok;
    return st;
  }
  // A scripted failure wins over the map. Without one, an unknown name answers profile_not_found,
  // the status that leads NvCreateProfile() to create the profile.
  int find_profile_by_name(session, const char16_t* name, profile* out) override {
    int st = answer("find");
    if (st != ok) return st;
    auto it = profiles.find(name);
    if (it == profiles.end()) return profile_not_found;
    *out = &*it;
    return ok;
  }
  // If the name is already present, emplace() keeps the old entry and its programs, and the handle
  // points to that entry.
  int create_profile(session, const profile_info& info, profile* out) override {
    int st = answer("create_profile");
    if (st != ok) return st;
    EXPECT_EQ(info.gpu_support, 1u);
    EXPECT_FALSE(info.predefined);
    auto it = profiles.emplace(std::u16string(info.name.GetString()), std::set<std::u16string>()).first;
    *out = &*it;
    return ok;
  }
  int set_setting(session, profile, const setting& s) override {
    settings.push_back(s);
    return answer("set_setting");
  }
  int get_profile_info(session, profile, profile_info*) override { return answer("profile_info"); }
  // The handle has to be cast back to the exact entry type of the map, const key included. The
  // name is compared exactly, so a program stored in lower case is found only if it is also asked
  // for in lower case.
  int get_application_info(session, profile p, const char16_t* name, application_info*) override {
    int st = answer("app_info");
    if (st != ok) return st;
    auto& apps = static_cast<std::pair<const std::u16string, std::set<std::u16string>>*>(p)->second;
    return apps.count(name) ? ok : executable_not_found;
  }
  int create_application(session, profile p, const application_info& info) override {
    int st = answer("create_app");
    // The program is stored only on success, so a scripted failure leaves the profile as it was.
    if (st == ok) static_cast<std::pair<const std::u16string, std::set<std::u16string>>*>(p)->second.insert(
        info.name.GetString());
    return st;
  }
  CKeloString status_text(int status) const override {
    CKeloString s;
    s.Format(u"status %d", status);
    return s;
  }
};

class DriverProfile : public testing::Test {
 protected:
  void SetUp() override {
    // Folder, stem and extension together give d.log, the file that log_lines() reads back.
    ASSERT_TRUE(log.init_path(tree.path(), Kelo::syslog::quiet | Kelo::syslog::keep_single_file, u"d", u".log"));
  }
  // Counts occurrences of the needle rather than lines: a line that holds it twice counts as two.
  int log_lines(const char* needle = "NvAPI_") const {
    std::string text = tree.read("d.log");
    int n = 0;
    for (size_t at = 0; (at = text.find(needle, at)) != std::string::npos; ++at) ++n;
    return n;
  }
  // Members are destroyed in reverse order, so the log goes before the tree that holds its file.
  kelo_test::temp_tree tree;
  Kelo::syslog log;
  fake_driver drv;
};

TEST_F(DriverProfile, CreatesProfileAndAddsTheProgramOnce) {
  bool changed = true;
  ASSERT_TRUE(Kelo::NvCreateProfile(drv, log, u"Tarvel", u"/Opt/Tarvel/BIN/Tarvel", &changed));
  EXPECT_TRUE(changed);
  ASSERT_EQ(drv.settings.size(), 1u);
  EXPECT_EQ(drv.settings[0].id, 0x10F9DC81u);
  EXPECT_EQ(drv.settings[0].name, u"Enable application for Optimus");
  EXPECT_EQ(drv.settings[0].current, 1u);
  EXPECT_TRUE(drv.settings[0].is_predefined && drv.settings[0].predefined_valid);
  EXPECT_EQ(drv.profiles[u"Tarvel"].count(u"/opt/tarvel/bin/tarvel"), 1u);  // stored in lower case
  EXPECT_EQ(drv.saves, 1);
  // Looked up in lower case too: the second call finds it and saves nothing.
  drv.calls.clear();
  // changed is still true from the first call, so the check below proves that the second call sets
  // it to false itself.
  ASSERT_TRUE(Kelo::NvCreateProfile(drv, log, u"Tarvel", u"/opt/TARVEL/bin/tarvel", &changed));
  EXPECT_FALSE(changed);
  EXPECT_EQ(drv.saves, 1);
  // There is no create_profile, set_setting, create_app or save in this list: once the program is
  // found, the session is closed straight away.
  std::vector<std::string> want = {"init", "create_session", "load", "find", "profile_info", "app_info",
                                   "destroy_session", "unload"};
  EXPECT_EQ(drv.calls, want);
}

// A new fake without profiles is used for each case, so the call has to take the long way through
// create_profile and on to save. Once initialization has succeeded, any later failure must still
// end with destroy_session and then unload.
TEST_F(DriverProfile, FailuresAreLoggedAndCleanedUp) {
  struct Case {
    const char* failing;
    int status;
    std::vector<std::string> tail;  // the last calls made
  } cases[] = {
      {"init", -2, {"init"}},  // nothing else is tried
      {"load", -1, {"load", "destroy_session", "unload"}},
      {"create_profile", -1, {"create_profile", "destroy_session", "unload"}},
      {"app_info", -3, {"app_info", "destroy_session", "unload"}},
      {"save", -1, {"save", "destroy_session", "unload"}},
  };
  for (const auto& c : cases) {
    fake_driver d;
    d.fail[c.failing] = c.status;
    bool changed = true;
    EXPECT_FALSE(Kelo::NvCreateProfile(d, log, u"P", u"app", &changed)) << c.failing;
    EXPECT_FALSE(changed);
    // Guards the iterator arithmetic below, which would step before the start of a shorter list.
    ASSERT_GE(d.calls.size(), c.tail.size());
    EXPECT_EQ(std::vector<std::string>(d.calls.end() - ptrdiff_t(c.tail.size()), d.calls.end()), c.tail)
        << c.failing;
  }
  // The log is shared by all cases, and this line comes from the first. It joins the function
  // name, the number and the driver's own status_text().
  EXPECT_NE(tree.read("d.log").find("NvAPI_Initialize: -2: status -2"), std::string::npos);
}

TEST_F(DriverProfile, WithoutADriverOneLineAndFalse) {
  bool changed = true;
  EXPECT_FALSE(Kelo::NvCreateProfile(Kelo::system_gpu_driver(), log, u"P", u"app", &changed));
  EXPECT_FALSE(changed);
  // Both counts are 1, so the single line about the driver is the one from initialization and no
  // later step was tried.
  EXPECT_EQ(log_lines(), 1);
  EXPECT_EQ(log_lines("NvAPI_Initialize"), 1);
  // Said, not logged as an error: the library is optional.
  EXPECT_EQ(log_lines("Error: "), 0);
  EXPECT_EQ(log_lines("Info: "), 1);
}

}  // namespace

}  // namespace driver_profile_test
