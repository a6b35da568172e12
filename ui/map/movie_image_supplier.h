#pragma once
// What a movie writer's frame requests are served by.
#include <cstdint>

#include "ui/keloview_export.h"

namespace Kelo {

// Renders the frame for an output time and copies length bytes of it.
class KELOVIEW_API IKeloMovieImageSupplier {
 public:
  virtual bool SupplyFrame(std::uint8_t* data, long length, long outputTime) = 0;

 protected:
  ~IKeloMovieImageSupplier() = default;
};

}  // namespace Kelo
