/*
 * Makes a GDI bitmap whose pixels the program can reach directly, and writes it out as a BMP file.
 * The public create calls all lead to one private create, which fills the header, lets GDI
 * allocate the pixels and keeps their address in m_bits. That memory belongs to the bitmap, so
 * DeleteObject drops both together. bits and save flush GDI first, because batched drawing calls
 * may not have reached the pixels yet.
 */
#include "ui/controls/dib_section.h"

#include <cstdint>
#include <cstdlib>

#include "kernel/foundation/file_ops.h"
#include "kernel/foundation/process_utils.h"
#include "kernel/foundation/stdio_file.h"

namespace Kelo {

using namespace kwin;

namespace {

// Low byte first, as BMP files want it, whatever the byte order of the machine; p moves on by 2.
void put16(unsigned char*& p, std::uint32_t v) {
  *p++ = v & 0xFF;
  *p++ = (v >> 8) & 0xFF;
}
void put32(unsigned char*& p, std::uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p, v >> 16);
}

}  // namespace

CKeloDIBSection::CKeloDIBSection() = default;

CKeloDIBSection::~CKeloDIBSection() { DeleteObject(); }

bool CKeloDIBSection::DeleteObject() {
  // The pixels go away with the bitmap, so the pointer must not outlive it.
  m_bits = nullptr;
  return CBitmap::DeleteObject();
}

bool CKeloDIBSection::create(int bit_count, SIZE size) {
  const info_with_colours keep = m_info;
  DeleteObject();
  m_info.bmiHeader = {};
  m_info.bmiHeader.biSize = 40;
  m_info.bmiHeader.biWidth = size.cx;
  m_info.bmiHeader.biHeight = size.cy;
  m_info.bmiHeader.biPlanes = 1;
  m_info.bmiHeader.biBitCount = static_cast<WORD>(bit_count);
  m_info.bmiHeader.biCompression = BI_RGB;
  (void)keep;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &bi(), DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && Attach(dib)) m_bits = bits;
  return GetSafeHandle() != nullptr;
}

bool CKeloDIBSection::create1(SIZE size, RGBQUAD colour0, RGBQUAD colour1) {
  // The colours can go in first because create resets only bmiHeader; CreateDIBSection then reads
  // them from the table.
  m_info.bmiColors[0] = colour0;
  m_info.bmiColors[1] = colour1;
  return create(1, size);
}

void* CKeloDIBSection::bits() const {
  if (m_bits) GdiFlush();
  return m_bits;
}

bool CKeloDIBSection::save(const pathname& path) const {
  if (!GetSafeHandle() || !m_bits) return false;
  GdiFlush();
  const BITMAPINFOHEADER& h = m_info.bmiHeader;
  const bool mono = h.biBitCount == 1;
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits take 9 bytes, stored as 12.
  const std::int64_t stride = ((std::int64_t(h.biBitCount) * h.biWidth + 7) / 8 + 3) & ~std::int64_t(3);
  const std::int64_t rows = h.biHeight < 0 ? -std::int64_t(h.biHeight) : h.biHeight;
  const std::int64_t image = rows * stride;
  // 14 bytes of file header and 40 of info header, plus two 4-byte colours for mono.
  const std::uint32_t offset = mono ? 62 : 54;
  if (image + offset > 0xFFFFFFFFll) return false;

  unsigned char file_header[14], *p = file_header;
  *p++ = 'B';
  *p++ = 'M';
  put32(p, static_cast<std::uint32_t>(image + offset));
  put32(p, 0);
  put32(p, offset);
  unsigned char info[48];
  p = info;
  put32(p, h.biSize);
  put32(p, static_cast<std::uint32_t>(h.biWidth));
  put32(p, static_cast<std::uint32_t>(h.biHeight));
  put16(p, h.biPlanes);
  put16(p, h.biBitCount);
  put32(p, h.biCompression);
  put32(p, h.biSizeImage);
  put32(p, static_cast<std::uint32_t>(h.biXPelsPerMeter));
  put32(p, static_cast<std::uint32_t>(h.biYPelsPerMeter));
  put32(p, h.biClrUsed);
  put32(p, h.biClrImportant);
  for (int i = 0; i < 2; ++i) {
    const RGBQUAD& q = m_info.bmiColors[i];
    *p++ = q.rgbBlue;
    *p++ = q.rgbGreen;
    *p++ = q.rgbRed;
    *p++ = q.rgbReserved;
  }
  const std::size_t info_bytes = mono ? 48 : 40;

  // Beside the target, then renamed over it: a failed write leaves the old file.
  CTemporaryPathName temp;
  if (!temp->temporary_file_name(path, u".tmp")) return false;
  stdio_file file;
  if (!file.open(static_cast<const pathname&>(temp), u"wb")) return false;
  bool ok = write_buffer(file, file_header, sizeof file_header) == sizeof file_header;
  ok = ok && write_buffer(file, info, info_bytes) == info_bytes;
  ok = ok && write_buffer(file, m_bits, static_cast<std::size_t>(image)) == static_cast<std::size_t>(image);
  // close stands first so that it runs even after a failed write; its own failure counts too.
  ok = file.close() && ok;
  if (!ok || !temp->rename_file(path, true)) return false;
  temp.Detach();
  return true;
}

}  // namespace Kelo
