// The GIF reader: the first image of a GIF87a or GIF89a file as rows of
// colour indices (LZW, de-interlaced), turned into a 24-bit image, or 32-bit
// with alpha when the file names a transparent colour. Damaged image data
// decodes to index 0 rather than failing; a broken block structure fails.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/imaging/image_codec.h"

namespace Kelo {

namespace {

constexpr int lzw_table_size = 4096;  // 12-bit codes at most
constexpr int max_code_bits = 12;

// A fatal fault of the file: the decode ends and fails.
struct gif_fault {};

class gif_reader {
 public:
  gif_reader(const unsigned char* data, uint64_t size) : m_data(data), m_size(size) {}

  // Reads everything up to the image data.
  void start();
  // The next row of width indices, top row first, in display order.
  const unsigned char* next_row();

  int width() const { return m_width; }
  int height() const { return m_height; }
  int transparent() const { return m_transparent; }
  const unsigned char* colour(unsigned index) const { return &m_colours[3 * index]; }
  unsigned warnings() const { return m_warnings; }

 private:
  int byte() {
    if (m_pos >= m_size) return -1;
    return m_data[m_pos++];
  }
  int need_byte() {
    int b = byte();
    if (b < 0) throw gif_fault{};
    return b;
  }
  void need(unsigned char* out, uint64_t n) {
    if (m_size - m_pos < n) throw gif_fault{};
    std::memcpy(out, m_data + m_pos, n);
    m_pos += n;
  }
  void skip(uint64_t n) {
    if (m_size - m_pos < n) throw gif_fault{};
    m_pos += n;
  }
  void warn() { ++m_warnings; }

  void read_colour_table(unsigned entries) { need(m_colours.data(), 3ull * entries); }
  int data_block(unsigned char* out);
  void skip_data_blocks();
  void read_extension();
  int next_code();
  int next_index();
  void read_whole_image();

  const unsigned char* m_data;
  uint64_t m_size;
  uint64_t m_pos = 0;
  unsigned m_warnings = 0;

  std::array<unsigned char, 256 * 3> m_colours{};  // colours no table sets stay black
  int m_transparent = -1;
  bool m_interlaced = false;
  int m_width = 0, m_height = 0;

  // LZW state.
  int m_input_code_size = 0, m_code_size = 0;
  int m_clear_code = 0, m_end_code = 0, m_next_free = 0, m_code_limit = 0;
  int m_first_code = 0, m_old_code = 0;
  bool m_first_time = true;
  // Two bytes carried over from the previous sub-block, then up to 255 more
  // (and slack for the three-byte reads at the end).
  std::array<unsigned char, 2 + 255 + 5> m_codes{};
  int m_current_bit = 0, m_last_bit = 0, m_last_byte = 2;
  bool m_out_of_blocks = false;
  std::vector<uint16_t> m_head = std::vector<uint16_t>(lzw_table_size);
  std::vector<unsigned char> m_tail = std::vector<unsigned char>(lzw_table_size);
  std::vector<unsigned char> m_stack = std::vector<unsigned char>(lzw_table_size + 1);
  int m_stack_top = 0;

  // Rows.
  std::vector<unsigned char> m_row;
  std::vector<unsigned char> m_whole;  // interlaced images, in file order
  int m_rows_given = 0;
  int m_pass2 = 0, m_pass3 = 0, m_pass4 = 0;
};

int gif_reader::data_block(unsigned char* out) {
  int count = need_byte();
  if (count > 0) need(out, unsigned(count));
  return count;
}

void gif_reader::skip_data_blocks() {
  for (int count; (count = need_byte()) != 0;) skip(unsigned(count));
}

void gif_reader::read_extension() {
  int label = need_byte();
  if (label == 0xF9) {
    // Graphic control: a first sub-block of 4 bytes with bit 0 set names the
    // transparent index; an empty first sub-block ends the extension.
    unsigned char block[255];
    int count = data_block(block);
    if (count == 0) return;
    if (count == 4 && (block[0] & 1)) m_transparent = block[3];
  }
  skip_data_blocks();
}

void gif_reader::start() {
  unsigned char header[6];
  need(header, 6);
  if (std::memcmp(header, "GIF", 3) != 0) throw gif_fault{};
  if (std::memcmp(header + 3, "87a", 3) != 0 && std::memcmp(header + 3, "89a", 3) != 0) warn();

  unsigned char screen[7];
  need(screen, 7);
  if (screen[6] != 0 && screen[6] != 49) warn();
  if (screen[4] & 0x80) read_colour_table(2u << (screen[4] & 7));

  m_transparent = -1;
  for (;;) {
    int c = need_byte();
    if (c == 0x3B) throw gif_fault{};  // trailer before any image
    if (c == 0x2C) break;
    if (c == 0x21) read_extension();
    else warn();  // a stray byte between blocks
  }

  unsigned char descriptor[9];
  need(descriptor, 9);
  m_width = descriptor[4] | descriptor[5] << 8;
  m_height = descriptor[6] | descriptor[7] << 8;
  m_interlaced = (descriptor[8] & 0x40) != 0;
  if (descriptor[8] & 0x80) read_colour_table(2u << (descriptor[8] & 7));

  m_input_code_size = need_byte();
  if (m_input_code_size < 2 || m_input_code_size > 11) throw gif_fault{};
  m_clear_code = 1 << m_input_code_size;
  m_end_code = m_clear_code + 1;
  m_code_size = m_input_code_size + 1;
  m_code_limit = m_clear_code * 2;
  m_next_free = m_clear_code + 2;
  m_last_byte = 2;
  m_current_bit = m_last_bit = 0;
  m_first_time = true;
}

int gif_reader::next_code() {
  if (m_current_bit + m_code_size > m_last_bit) {
    if (m_out_of_blocks) {
      warn();
      return m_end_code;
    }
    m_codes[0] = m_codes[m_last_byte - 2];
    m_codes[1] = m_codes[m_last_byte - 1];
    int count = data_block(&m_codes[2]);
    if (count == 0) {
      m_out_of_blocks = true;
      warn();
      return m_end_code;
    }
    m_current_bit = (m_current_bit - m_last_bit) + 16;
    m_last_byte = 2 + count;
    m_last_bit = m_last_byte * 8;
  }
  int at = m_current_bit >> 3;
  uint32_t bits = uint32_t(m_codes[at]) | uint32_t(m_codes[at + 1]) << 8 | uint32_t(m_codes[at + 2]) << 16;
  bits >>= m_current_bit & 7;
  m_current_bit += m_code_size;
  return int(bits & ((1u << m_code_size) - 1));
}

int gif_reader::next_index() {
  if (m_stack_top > 0) return m_stack[--m_stack_top];
  int code;
  if (m_first_time) {
    m_first_time = false;
    code = m_clear_code;
  } else {
    code = next_code();
  }
  if (code == m_clear_code) {
    m_code_size = m_input_code_size + 1;
    m_code_limit = m_clear_code * 2;
    m_next_free = m_clear_code + 2;
    do code = next_code();
    while (code == m_clear_code);
    if (code > m_clear_code) {
      warn();
      code = 0;
    }
    m_first_code = m_old_code = code;
    return code;
  }
  if (code == m_end_code) {
    if (!m_out_of_blocks) {
      skip_data_blocks();
      m_out_of_blocks = true;
    }
    warn();
    return 0;
  }
  int as_read = code;
  if (code >= m_next_free) {
    // Not defined yet: the previous string plus its own first index.
    if (code > m_next_free) {
      warn();
      as_read = 0;
    }
    m_stack[m_stack_top++] = static_cast<unsigned char>(m_first_code);
    code = m_old_code;
  }
  // Every entry's head is a smaller code, so this ends within the table.
  while (code >= m_clear_code && m_stack_top < lzw_table_size) {
    m_stack[m_stack_top++] = m_tail[code];
    code = m_head[code];
  }
  m_first_code = code;
  if (m_next_free < lzw_table_size) {
    m_head[m_next_free] = static_cast<uint16_t>(m_old_code);
    m_tail[m_next_free] = static_cast<unsigned char>(m_first_code);
    ++m_next_free;
    if (m_next_free >= m_code_limit && m_code_size < max_code_bits) {
      ++m_code_size;
      m_code_limit *= 2;
    }
  }
  m_old_code = as_read;
  return m_first_code;
}

void gif_reader::read_whole_image() {
  const uint64_t w = uint64_t(m_width);
  m_whole.resize(w * uint64_t(m_height));
  for (uint64_t i = 0, n = m_whole.size(); i < n; ++i) m_whole[i] = static_cast<unsigned char>(next_index());
  m_pass2 = (m_height + 7) / 8;
  m_pass3 = m_pass2 + (m_height + 3) / 8;
  m_pass4 = m_pass3 + (m_height + 1) / 4;
}

const unsigned char* gif_reader::next_row() {
  const int n = m_rows_given++;
  if (!m_interlaced) {
    m_row.resize(size_t(m_width));
    for (int x = 0; x < m_width; ++x) m_row[size_t(x)] = static_cast<unsigned char>(next_index());
    return m_row.data();
  }
  if (n == 0) read_whole_image();
  int source;
  if (n % 8 == 0) source = n / 8;
  else if (n % 8 == 4) source = n / 8 + m_pass2;
  else if (n % 4 == 2) source = n / 4 + m_pass3;
  else source = n / 2 + m_pass4;
  return m_whole.data() + uint64_t(source) * uint64_t(m_width);
}

}  // namespace

bool decode_gif(const image_source& source, image_buffer& target, int flags) {
  try {
    gif_reader reader(source.data, source.size);
    reader.start();
    const int w = reader.width(), h = reader.height();
    if (w == 0 || h == 0) return false;
    if ((flags & load_texture_size) && !image_buffer::is_texture_size(w, h)) return false;
    const int bytes = reader.transparent() >= 0 && !(flags & load_no_alpha) ? 4 : 3;
    make_image(target, w, h, bytes);
    const uint32_t stride = target.scanline_bytes();
    unsigned char* out = target.pixels();
    const int transparent = reader.transparent();
    for (int r = 0; r < h; ++r) {
      const unsigned char* row = reader.next_row();
      unsigned char* dst = image_row(out, stride, uint64_t(h - 1 - r));
      for (int x = 0; x < w; ++x, dst += bytes) {
        const unsigned char* c = reader.colour(row[x]);
        dst[0] = c[2];
        dst[1] = c[1];
        dst[2] = c[0];
        if (bytes == 4) dst[3] = row[x] == transparent ? 0 : 255;
      }
    }
    return true;
  } catch (const gif_fault&) {
    return false;
  }
}

}  // namespace Kelo
