#pragma once
// Kelo::CKeloDIBSection: a DIB section bitmap of 1, 16, 24 or 32 bits per
// pixel with its bits at hand, saved as a BMP file.
#include "kernel/foundation/pathname.h"
#include "platform/ui/bitmap.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloDIBSection : public kwin::CBitmap {
 public:
  // The header with room for 256 colour-table entries.
  struct info_with_colours {
    kwin::BITMAPINFOHEADER bmiHeader;
    kwin::RGBQUAD bmiColors[256];
  };

  CKeloDIBSection();
  ~CKeloDIBSection() override;

  // The height as given: positive for bottom-up rows. False when no bitmap
  // could be made (sizes of 0, a width below 0).
  bool create16(kwin::SIZE size) { return create(16, size); }
  bool create24(kwin::SIZE size) { return create(24, size); }
  bool create32(kwin::SIZE size) { return create(32, size); }
  bool create1(kwin::SIZE size, kwin::RGBQUAD colour0, kwin::RGBQUAD colour1);

  // Writes a BMP file through a temporary file beside it and a rename, so a
  // failed write leaves an existing file as it was. False without a bitmap or
  // when any write fails.
  bool save(const pathname& path) const;

  // The bits (up to date with what was drawn into the bitmap).
  void* bits() const;
  kwin::BITMAPINFO& bi() { return *reinterpret_cast<kwin::BITMAPINFO*>(&m_info); }
  const kwin::BITMAPINFO& bi() const { return *reinterpret_cast<const kwin::BITMAPINFO*>(&m_info); }
  kwin::BITMAPINFOHEADER& bih() { return m_info.bmiHeader; }
  const kwin::BITMAPINFOHEADER& bih() const { return m_info.bmiHeader; }
  kwin::SIZE size() const { return {m_info.bmiHeader.biWidth, m_info.bmiHeader.biHeight}; }
  bool DeleteObject();

 private:
  bool create(int bit_count, kwin::SIZE size);

  info_with_colours m_info{};
  void* m_bits = nullptr;
};

}  // namespace Kelo
