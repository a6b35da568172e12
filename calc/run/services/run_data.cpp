/*
 * Holds the kernel's world and the dataset loaded through it behind a private Impl, so that users
 * of the header need none of the data layer's headers. InitializeWorld, LoadDataset and
 * ReleaseDataset act on that pair, and loading progress passes through a notify handler to
 * WriteLoadingProgress and on to the log file.
 */
#include "calc/run/services/run_data.h"

#include "calc/run/services/calc_log.h"
#include "kernel/data/dataset_manager.h"

namespace {

class CNotifyHandler : public Kelo::world_notify_handler {
 public:
  void notify(const char16_t* subject, const char16_t* message, bool) override { WriteLoadingProgress(subject, message); }
};

}  // namespace

struct CVelRunData::Impl {
  Kelo::world world;
  // Declared after world so that it is destroyed first, members being destroyed in reverse order.
  Kelo::dataset_manager_ptr dataset;
};

CVelRunData::CVelRunData() : m(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
CVelRunData::~CVelRunData() = default;

bool CVelRunData::InitializeWorld() { return m->world.initialize(); }

bool CVelRunData::LoadDataset(const Kelo::pathname& path) {
  CNotifyHandler handler;
  m->dataset = m->world.load_dataset(path, &handler);
  return bool(m->dataset);
}

void CVelRunData::ReleaseDataset() { m->dataset = Kelo::dataset_manager_ptr(); }

void CVelRunData::PurgeDataset(int64_t before) {
  // Without a dataset there is nothing to purge and the call does nothing.
  if (m->dataset) m->dataset->purge_all(Kelo::systime(before), false);
}

Kelo::world& CVelRunData::World() { return m->world; }
Kelo::dataset_manager_interface* CVelRunData::Dataset() const { return m->dataset.get(); }

void WriteLoadingProgress(const char16_t* subject, const char16_t* message) {
  // An empty text is left out with its separator: no bare ": " lines. What
  // the data layer reports while loading is for the log, not the console.
  const bool hasSubject = subject && *subject, hasMessage = message && *message;
  if (hasSubject && hasMessage)
    PrintLogFileOnly(Kelo::syslog_info, u"%s: %s\n", subject, message);
  else if (hasSubject || hasMessage)
    PrintLogFileOnly(Kelo::syslog_info, u"%s\n", hasSubject ? subject : message);
}
