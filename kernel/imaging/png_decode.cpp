// PNG through libpng: one row at a time from a cursor over the data.
#include <cstring>
#include <vector>

#include "kernel/imaging/image_codec.h"
#include "kernel/imaging/png_codec.h"

namespace Kelo {

namespace {

// Decodes a PNG held in memory into a bottom-up image. libpng pulls its input through
// read_from_cursor, while decode_png checks the header, picks a pixel size and a row_form from the
// colour type and flags, and sets up libpng's conversions before the target is allocated. Each row
// then goes either straight into the target or through a scratch row that is widened to 3 or 4
// bytes per pixel. libpng errors arrive as thrown png_error objects and end in a false result.
struct png_cursor {
  const unsigned char* p;
  uint64_t left;
};

void read_from_cursor(png_structp png, png_bytep out, size_t n) {
  auto* c = static_cast<png_cursor*>(png_get_io_ptr(png));
  // The leading :: selects libpng's function, as Kelo::png_error is the struct. The call ends in
  // on_error, which throws, so the copy below is not reached with too few bytes left.
  if (n > c->left) ::png_error(png, "Read Error");
  std::memcpy(out, c->p, n);
  c->p += n;
  c->left -= n;
}

// How the decoded rows become pixels.
enum class row_form { direct, grey_to_bgr, grey_alpha_to_bgra, palette };

}  // namespace

bool decode_png(const image_source& source, image_buffer& target, int flags) {
  try {
    png_read_ptr ptr;
    if (!ptr) return false;
    png_structp png = ptr.png();
    png_infop info = ptr.info();
    png_cursor cursor{source.data, source.size};
    png_set_read_fn(png, &cursor, read_from_cursor);
    png_read_info(png, info);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &w, &h, &depth, &colour, &interlace, nullptr, nullptr);
    // Samples of 1, 2 or 4 bits get a byte each, so a row can be indexed by pixel.
    if (depth < 8) png_set_packing(png);
    else if (depth != 8 && depth != 16) return false;
    // Interlaced files need several passes over the rows; the loop below makes one.
    if (interlace != PNG_INTERLACE_NONE) return false;
    const int width = static_cast<int>(w), height = static_cast<int>(h);
    if ((flags & load_texture_size) && !image_buffer::is_texture_size(width, height)) return false;
    // Asked with 4 bytes per pixel and palette-sized headers, an upper bound for the forms chosen
    // below.
    if (!image_fits(w, h, 32, bmp_grey_palette_headers_size)) return false;
    png_set_strip_16(png);

    const bool gray = flags & load_gray, no_alpha = flags & load_no_alpha, rgb_order = flags & load_rgb_order;
    const bool keep_indexes = flags & load_palette;
    int bytes = 0;
    uint16_t type = bmp_type_bgr;
    row_form form = row_form::direct;
    bool swap = false;
    switch (colour) {
      case PNG_COLOR_TYPE_GRAY:
        bytes = gray ? 1 : 3;
        form = gray ? row_form::direct : row_form::grey_to_bgr;
        break;
      case PNG_COLOR_TYPE_RGB:
        bytes = 3;
        swap = !rgb_order;
        if (rgb_order) type = bmp_type_rgb;
        break;
      case PNG_COLOR_TYPE_PALETTE:
        // Kept as indexes for readers whose palette index is the value (rain products).
        bytes = keep_indexes ? 1 : 3;
        form = keep_indexes ? row_form::direct : row_form::palette;
        break;
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        if (no_alpha) {
          png_set_strip_alpha(png);
          bytes = gray ? 1 : 3;
          form = gray ? row_form::direct : row_form::grey_to_bgr;
        } else {
          // Under load_gray the grey and alpha bytes stay as a pair, giving a 16-bit image.
          bytes = gray ? 2 : 4;
          form = gray ? row_form::direct : row_form::grey_alpha_to_bgra;
        }
        break;
      case PNG_COLOR_TYPE_RGB_ALPHA:
        if (no_alpha) png_set_strip_alpha(png);
        bytes = no_alpha ? 3 : 4;
        swap = !rgb_order;
        if (rgb_order) type = bmp_type_rgb;
        break;
      default:
        return false;
    }
    // libpng's own swap gives the bytes a separate pass would.
    if (swap) png_set_bgr(png);
    // Has to follow the conversions requested above, so that png_get_rowbytes reports the
    // converted row size.
    png_read_update_info(png, info);

    // Palette entries past the PLTE chunk read as black.
    unsigned char pal[256][3] = {};
    if (colour == PNG_COLOR_TYPE_PALETTE) {
      png_colorp plte = nullptr;
      int count = 0;
      if (png_get_PLTE(png, info, &plte, &count) & PNG_INFO_PLTE)
        for (int i = 0; i < count && i < 256; ++i) {
          pal[i][0] = plte[i].blue;
          pal[i][1] = plte[i].green;
          pal[i][2] = plte[i].red;
        }
    }
    // The room for one row from libpng: at width 10, 30 bytes for direct RGB, 20 for grey with
    // alpha, 10 for palette indexes.
    const size_t row_bytes = form == row_form::direct ? static_cast<size_t>(bytes) * w
                             : form == row_form::grey_alpha_to_bgra ? 2 * size_t{w}
                                                                    : size_t{w};
    // png_read_row writes a full row without knowing the room, so a longer one would run past the
    // target row or scratch.
    if (png_get_rowbytes(png, info) > row_bytes) return false;

    make_image(target, width, height, bytes, type);
    // make_image left a grey ramp here; the file's own colours replace it so that the indexes show
    // correctly.
    if (colour == PNG_COLOR_TYPE_PALETTE && keep_indexes) {
      // The colour table follows the headers: blue, green, red, 0 per entry.
      unsigned char* table = target.pixels() - 4 * 256;
      for (int i = 0; i < 256; ++i) {
        std::memcpy(table + 4 * i, pal[i], 3);
        table[4 * i + 3] = 0;
      }
    }
    const uint32_t stride = target.scanline_bytes();
    unsigned char* out = target.pixels();
    std::vector<unsigned char> scratch;
    if (form != row_form::direct) scratch.resize(row_bytes);
    for (int i = 0; i < height; ++i) {
      // PNG rows come top first: at height 4, row 0 goes to stored row 3.
      unsigned char* dst = image_row(out, stride, static_cast<uint64_t>(height - 1 - i));
      if (form == row_form::direct) {
        png_read_row(png, dst, nullptr);
        continue;
      }
      png_read_row(png, scratch.data(), nullptr);
      const unsigned char* s = scratch.data();
      for (png_uint_32 x = 0; x < w; ++x) {
        switch (form) {
          case row_form::grey_to_bgr:
            dst[0] = dst[1] = dst[2] = s[x];
            dst += 3;
            break;
          case row_form::grey_alpha_to_bgra:
            dst[0] = dst[1] = dst[2] = s[2 * x];
            dst[3] = s[2 * x + 1];
            dst += 4;
            break;
          default:
            // A byte index cannot exceed 255, so it stays inside the 256 entries of pal.
            std::memcpy(dst, pal[s[x]], 3);
            dst += 3;
            break;
        }
      }
    }
    return true;
  } catch (const png_error&) {
    // The target may already hold a partly filled image by now. A std::bad_alloc is not caught
    // here and passes to the caller.
    return false;
  }
}

}  // namespace Kelo
