#pragma once
// Kelo::CKeloDialogTemplate: a dialog template copied and rewritten with the
// captions, font, sizes and control positions of the XML dialog resources.
// Every part the XML does not change is copied byte for byte; every read is
// bounded by the template's size, so a truncated template fails (with a log
// line) instead of reading past its end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/xml/resource_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CDialogLoader;

class KELOVIEW_API CKeloDialogTemplate {
 public:
  CKeloDialogTemplate() = default;
  ~CKeloDialogTemplate() = default;
  CKeloDialogTemplate(const CKeloDialogTemplate&) = delete;
  CKeloDialogTemplate& operator=(const CKeloDialogTemplate&) = delete;

  // Finds the module that holds the dialog template id.
  bool Load(const resource_mgr& mgr, unsigned id);
  // False at once, without touching the resource, when the XML has neither
  // the defaults nor the dialog's element.
  bool Load(const resource_mgr& mgr, const void* instance, unsigned id);
  bool Load(const resource_mgr& mgr, const void* instance, unsigned id, const void* data, std::size_t size);

  explicit operator bool() const { return m_loaded; }
  const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
  const void* Instance() const { return m_instance; }
  // Hands the rewritten bytes over; the object then holds none.
  std::vector<std::uint8_t> Detach();

 private:
  bool Load(const CDialogLoader& loader, const void* instance, unsigned id, const void* data, std::size_t size);

  std::vector<std::uint8_t> m_bytes;
  const void* m_instance = nullptr;
  bool m_loaded = false;
};

}  // namespace Kelo
