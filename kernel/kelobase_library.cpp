// The kernel library's translation unit for process-wide objects: the table
// of start-up steps, built in this order when the library is loaded and torn
// down in reverse order when it is unloaded. Each object is added here, at its
// place in the order, by the code that provides it. This is the one file of
// the kernel that may include every layer.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/process_utils.h"
#include "kernel/foundation/startup.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/tick_count.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/xml/controller.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"

#include <clocale>

namespace Kelo {

namespace {

// The modules searched for string resources: initially the kernel alone.
void build_resource_modules() { add_string_resources(kelobase_module(), nullptr, 0); }
void teardown_resource_modules() { remove_string_resources(kelobase_module()); }

// The runtime library follows the user's language (narrow/wide conversions),
// but numbers keep the "C" form whatever the user's locale.
void build_locale() {
    if (std::setlocale(LC_ALL, "")) std::setlocale(LC_NUMERIC, "C");
}

// The process log's folder comes from the path configuration: the per-user
// folder's choice (roaming or local) is made here, once.
void build_process_log() {
    startup::set_process_log_folder(CPathConf::GetAppPathCSIDL(), CPathConf::GetAppPathFragment());
    startup::build_process_log();
}

void build_timezone() { systime::reset_timezone(); }

// The default out-of-memory handler throws its prototype allocation failure.
void build_out_of_memory() { set_no_memory_handler(nullptr); }

constexpr startup_step steps[] = {
    {1, "resource module list", &build_resource_modules, &teardown_resource_modules},
    {2, "process log", &build_process_log, &startup::teardown_process_log},
    {3, "kernel resource texts", &startup::build_kernel_resources, &startup::teardown_kernel_resources},
    {4, "runtime library locale", &build_locale, nullptr},
    {7, "terminate-controller message", &startup::build_terminate_controller_message, nullptr},
    {8, "post-start-controller message", &startup::build_post_start_controller_message, nullptr},
    // The spheroids' derived constants are computed at compile time.
    {13, "configuration and language folders", &startup::build_conf_paths, &startup::teardown_conf_paths},
    {14, "offered languages", &startup::build_ui_languages, &startup::teardown_ui_languages},
    {15, "spheroid constants", nullptr, nullptr},
    {16, "time-zone bias", &build_timezone, nullptr},
    {21, "out-of-memory prototype", &build_out_of_memory, nullptr},
    {22, "component-notice list", &startup::build_license_list, &startup::teardown_license_list},
    {23, "tick fallback lock", &startup::build_tick_fallback, &startup::teardown_tick_fallback},
    {24, "tick source", &startup::build_tick_source, nullptr},
    {25, "aligned-buffer pool", &aligned_pool::build, &aligned_pool::teardown},
};

constexpr bool in_table_order() {
    for (std::size_t i = 1; i < std::size(steps); ++i)
        if (steps[i - 1].number >= steps[i].number) return false;
    return true;
}
static_assert(in_table_order(), "start-up steps must be listed by their number");

const startup_sequence g_startup(steps, std::size(steps));

}  // namespace

}  // namespace Kelo
