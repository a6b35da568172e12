#pragma once
// The data environment of the run: the world and the dataset loaded from the
// settings' dataset description. Kept apart from the XML headers: the data
// layer's headers and the XML configuration's cannot share a translation
// unit (both define Kelo::size2i).
#include <cstdint>
#include <memory>

#include "kernel/foundation/pathname.h"

namespace Kelo {
class world;
class dataset_manager_interface;
}  // namespace Kelo

class CVelRunData {
 public:
  CVelRunData();
  ~CVelRunData();
  CVelRunData(const CVelRunData&) = delete;
  CVelRunData& operator=(const CVelRunData&) = delete;

  bool InitializeWorld();
  // Loads the dataset, its progress written to the log at Info; false when
  // it cannot be loaded.
  bool LoadDataset(const Kelo::pathname& path);
  void ReleaseDataset();
  // Lets the dataset release cached data not used since the kernel time.
  void PurgeDataset(int64_t before);

  Kelo::world& World();
  // Null until a dataset is loaded.
  Kelo::dataset_manager_interface* Dataset() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m;
};

// Writes one progress report of a loading step ("%s: %s\n" at Info; a null
// text as empty, nothing when both are null).
void WriteLoadingProgress(const char16_t* subject, const char16_t* message);
