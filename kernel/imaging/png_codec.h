#pragma once
// libpng read and write structures whose errors throw Kelo::png_error and
// whose warnings are dropped; the owners destroy the structures on every exit
// (inside the kernel only).
#include <png.h>

namespace Kelo {

struct png_error {};

class png_base_ptr {
 public:
  png_base_ptr() = default;
  png_base_ptr(const png_base_ptr&) = delete;
  png_base_ptr& operator=(const png_base_ptr&) = delete;
  png_structp png() const { return m_png; }
  png_infop info() const { return m_info; }
  explicit operator bool() const { return m_png && m_info; }

 protected:
  static void on_error(png_structp, png_const_charp) { throw png_error(); }
  static void on_warning(png_structp, png_const_charp) {}
  png_structp m_png = nullptr;
  png_infop m_info = nullptr;
};

class png_read_ptr : public png_base_ptr {
 public:
  png_read_ptr() {
    m_png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (m_png) m_info = png_create_info_struct(m_png);
  }
  ~png_read_ptr() {
    if (m_png) png_destroy_read_struct(&m_png, m_info ? &m_info : nullptr, nullptr);
  }
};

class png_write_ptr : public png_base_ptr {
 public:
  png_write_ptr() {
    m_png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
    if (m_png) m_info = png_create_info_struct(m_png);
  }
  ~png_write_ptr() {
    if (m_png) png_destroy_write_struct(&m_png, m_info ? &m_info : nullptr);
  }
};

}  // namespace Kelo
