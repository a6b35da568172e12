// The bitmap's JPEG and PNG writers: encoded in memory, then written through
// a temporary file and a rename, so a failure never leaves a partial file in
// place of the old one.
#include <cstdlib>
#include <vector>

#include <cstdio>

#include <jpeglib.h>

#include "kernel/imaging/bmp_io.h"
#include "kernel/imaging/jpeg_errors.h"
#include "kernel/imaging/png_codec.h"

namespace Kelo {

namespace {

// Encodes a bitmap's rows in memory and hands the result to xbuffer::save. Codec errors arrive as
// exceptions, which the encoders catch and turn into false, and the save members touch the path
// only after encoding has succeeded. JPEG data collects in a block that compress_guard frees along
// with the compressor, and is copied to the xbuffer at the end; PNG data is appended to the
// xbuffer as it is produced.
struct compress_guard {
  jpeg_compress_struct* cinfo;
  unsigned char* out = nullptr;
  ~compress_guard() {
    jpeg_destroy_compress(cinfo);
    std::free(out);
  }
};

// Rows from the top of the picture; `cmyk` writes each pixel's bytes 2, 1, 0, 3.
bool encode_jpeg(const bmp_io& bmp, xbuffer& file, int quality, bool cmyk) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = throwing_jpeg_errors(&err);
  file.clear();
  try {
    jpeg_create_compress(&cinfo);
    compress_guard guard{&cinfo};
    unsigned long out_size = 0;
    jpeg_mem_dest(&cinfo, &guard.out, &out_size);
    cinfo.image_width = static_cast<JDIMENSION>(bmp.width());
    cinfo.image_height = static_cast<JDIMENSION>(bmp.height());
    cinfo.input_components = cmyk ? 4 : 3;
    cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    // The defaults derive the file's colour space from in_color_space, so that must be set first:
    // RGB is stored as YCbCr, while CMYK keeps its four components.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
    // The library reads blue, green, red itself: the same samples as a red,
    // green, blue scratch row.
    if (!cmyk) cinfo.in_color_space = JCS_EXT_BGR;
    jpeg_start_compress(&cinfo, TRUE);
    const uint32_t stride = bmp.scanline_bytes();
    std::vector<unsigned char> scratch(cmyk ? 4 * static_cast<size_t>(bmp.width()) : 0);
    while (cinfo.next_scanline < cinfo.image_height) {
      // Rows lie bottom first, so with height 4 scanline 0 is read from stored row 3. The 64-bit
      // product keeps the offset of a large bitmap from wrapping.
      unsigned char* row = bmp.bits() + static_cast<uint64_t>(stride) * (cinfo.image_height - 1 - cinfo.next_scanline);
      if (cmyk) {
        for (int x = 0; x < bmp.width(); ++x) {
          scratch[4 * x] = row[4 * x + 2];
          scratch[4 * x + 1] = row[4 * x + 1];
          scratch[4 * x + 2] = row[4 * x];
          scratch[4 * x + 3] = row[4 * x + 3];
        }
        row = scratch.data();
      }
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Finishing flushes the last bytes and sets guard.out and out_size, so the copy must follow
    // it.
    jpeg_finish_compress(&cinfo);
    file.append(guard.out, out_size);
  } catch (const jpeg_error_mgr&) {
    return false;
  }
  return true;
}

void write_to_buffer(png_structp png, png_bytep data, size_t n) {
  static_cast<xbuffer*>(png_get_io_ptr(png))->append(data, n);
}
// Passed because libpng, given a null flush function, would fall back on one that treats the io
// pointer as a FILE.
void flush_nothing(png_structp) {}

}  // namespace

bool bmp_io::encode_jpeg(xbuffer& out, int quality) const {
  if (!m_bits || m_bi.bit_count() != 24) return false;
  // The qualifier is needed: inside the class the plain name finds the member, which hides the
  // free function.
  return Kelo::encode_jpeg(*this, out, quality, false);
}

bool bmp_io::save_jpeg(const pathname& path, int quality) const {
  xbuffer file;
  return encode_jpeg(file, quality) && file.save(path);
}

bool bmp_io::save_jpegCMYK(const pathname& path, int quality) const {
  if (!m_bits || m_bi.bit_count() != 32) return false;
  xbuffer file;
  return Kelo::encode_jpeg(*this, file, quality, true) && file.save(path);
}

bool bmp_io::save_png(const pathname& path) const {
  xbuffer file;
  return encode_png(file) && file.save(path);
}

bool bmp_io::encode_png(xbuffer& file) const {
  if (!m_bits || m_bi.bit_count() != 24) return false;
  file.clear();
  // Bytes reach the buffer during encoding, so its contents count only when the result is true.
  try {
    png_write_ptr ptr;
    if (!ptr) return false;
    png_structp png = ptr.png();
    png_set_write_fn(png, &file, write_to_buffer, flush_nothing);
    png_set_IHDR(png, ptr.info(), static_cast<png_uint_32>(m_width), static_cast<png_uint_32>(m_height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, ptr.info());
    png_set_bgr(png);
    const uint32_t stride = scanline_bytes();
    for (int i = 0; i < m_height; ++i) png_write_row(png, m_bits + static_cast<uint64_t>(stride) * (m_height - 1 - i));
    png_write_end(png, ptr.info());
  } catch (const png_error&) {
    return false;
  }
  return true;
}

}  // namespace Kelo
