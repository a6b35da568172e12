#pragma once
// Kelo::resource_mgr: a module's user-facing texts by numeric id, read from
// "<module>.res.xml" in the folder of the current language (or the shared
// configuration folder). Every instance joins one process-wide chain so that
// the texts of all modules load in one call once the language is known.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"
#include "kernel/xml/configuration.h"

namespace Kelo {

// A list node; the owner of the chain does the linking.
template <class T>
class intrusive_node {
 public:
  intrusive_node() = default;
  intrusive_node(const intrusive_node&) = default;
  intrusive_node& operator=(const intrusive_node&) = default;
  intrusive_node& operator=(intrusive_node&&) = default;

  T* prev() const { return m_prev; }
  T* next() const { return m_next; }
  void* cookie() const { return m_cookie; }
  void set_cookie(void* cookie) { m_cookie = cookie; }
  void chain(T* prev, T* next) {
    m_prev = prev;
    m_next = next;
  }
  void chain_next(T* next) { m_next = next; }
  void chain_prev(T* prev) { m_prev = prev; }

 private:
  T* m_prev = nullptr;
  T* m_next = nullptr;
  void* m_cookie = nullptr;
};

// One row of a module's id table; a null name marks a row to skip.
struct resource_id_name_pair {
  uint32_t id;
  const char16_t* name;
};

// Whether no two rows of a module's table share an id: two texts under one
// id would leave one of them unreachable. For a static_assert beside a table.
template <std::size_t N>
constexpr bool ids_are_distinct(const resource_id_name_pair (&rows)[N]) {
  for (std::size_t i = 1; i < N; ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (rows[i].id == rows[j].id) return false;
  return true;
}

// A module's description; must outlive its manager.
struct resource_initialize_data {
  const resource_id_name_pair* strings;
  uint64_t string_rows;
  uint64_t string_ids;
  const resource_id_name_pair* dialogs;
  uint64_t dialog_rows;
  const resource_id_name_pair* controls;
  uint64_t control_rows;
};

class KELOBASE_API resource_mgr {
 public:
  resource_mgr(const char16_t* file_name, const resource_initialize_data& data);
  ~resource_mgr();
  resource_mgr(const resource_mgr&) = delete;
  resource_mgr& operator=(const resource_mgr&) = delete;

  bool initialize(xml::LoadErrorInfo* error);
  bool cleanup();
  static bool initialize_instances(xml::LoadErrorInfo* error);
  static void cleanup_instances();

  explicit operator bool() const { return m_initialized; }
  const xml::CConfiguration& conf() const { return m_conf; }

  CKeloString getString(unsigned id) const;
  CKeloString getString(const CKeloString& name) const;
  CKeloString formatString(unsigned id, const char16_t* const* args, unsigned count) const;
  CKeloString& appendFormatString(CKeloString& target, unsigned id, const char16_t* const* args,
                                  unsigned count) const;

  // 0 to 10 text arguments, passed in order.
  template <class... Args>
    requires(sizeof...(Args) <= 10)
  CKeloString formatString(unsigned id, Args... args) const {
    const char16_t* list[sizeof...(Args) + 1] = {static_cast<const char16_t*>(args)..., nullptr};
    return formatString(id, static_cast<const char16_t* const*>(list), unsigned(sizeof...(Args)));
  }
  template <class... Args>
    requires(sizeof...(Args) <= 10)
  CKeloString appendFormatString(CKeloString& target, unsigned id, Args... args) const {
    const char16_t* list[sizeof...(Args) + 1] = {static_cast<const char16_t*>(args)..., nullptr};
    return appendFormatString(target, id, static_cast<const char16_t* const*>(list), unsigned(sizeof...(Args)));
  }

  const char16_t* getDialogName(unsigned id) const;
  const char16_t* getControlName(unsigned id) const;

  intrusive_node<resource_mgr>& node() { return m_node; }

 private:
  using name_map = std::map<uint32_t, const char16_t*>;
  void init_strings();
  static void init_ids(name_map& map, const resource_id_name_pair* rows, uint64_t count);
  static const char16_t* getName(const name_map& map, unsigned id);

  xml::CConfiguration m_conf;
  std::vector<CKeloString> m_strings;
  name_map m_dialogs;
  name_map m_controls;
  CKeloString m_fileName;
  const resource_initialize_data* m_data;
  intrusive_node<resource_mgr> m_node;
  bool m_initialized = false;
};

// The kernel library's own texts ("kelobase.res.xml", 77 ids); null outside
// the library's lifetime.
KELOBASE_API resource_mgr* kernel_resources();
// The kernel text of id, formatted with args; its id name while the texts are
// not loaded or when it is blank.
KELOBASE_API CKeloString kernel_format(unsigned id, const char16_t* const* args, unsigned count);

// A text value without leading ASCII white space and trailing blanks, the
// form in which texts and include attributes are read.
CKeloString trimmed_text_value(const CKeloString& text);

namespace startup {
void build_kernel_resources();
void teardown_kernel_resources();
}  // namespace startup

}  // namespace Kelo
