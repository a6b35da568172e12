#pragma once
// An icon made from an image: the icon resource bytes (info header, colour
// rows and AND mask, format version 0x30000) and the size it was made for.
#include <cstdint>

#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API image_icon {
 public:
  static constexpr uint32_t format_version = 0x30000;

  image_icon(const xbuffer& resource, int width, int height) : m_resource(resource), m_width(width), m_height(height) {}
  const xbuffer& resource() const noexcept { return m_resource; }
  int width() const noexcept { return m_width; }
  int height() const noexcept { return m_height; }

 private:
  xbuffer m_resource;
  int m_width;
  int m_height;
};

}  // namespace Kelo
