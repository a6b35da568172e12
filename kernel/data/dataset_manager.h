#pragma once
// The data environment of a program: a world, and from it one dataset
// manager that owns the DEM, texture, vector, road and factory-made datasets,
// the loader their tiles share and the dataset attribute table, all built from
// a dataset description file ("dataset.ini": a sectioned key file in code
// page 932 that may list further description files).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "kernel/data/dataset.h"
#include "kernel/data/dataset_attributes.h"
#include "kernel/data/loader.h"
#include "kernel/data/texture_data.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class dataset_manager_interface;
using dataset_manager_ptr = intrusive_ptr<dataset_manager_interface>;

class KELOBASE_API world_notify_handler {
 public:
  world_notify_handler() = default;
  world_notify_handler(const world_notify_handler&) = default;
  world_notify_handler(world_notify_handler&&) = default;
  world_notify_handler& operator=(const world_notify_handler&) = default;
  world_notify_handler& operator=(world_notify_handler&&) = default;
  // Either text may be null; redraw asks a splash to collect the loaded
  // modules' pictures again.
  virtual void notify(const char16_t* subject, const char16_t* message, bool redraw) = 0;

 protected:
  ~world_notify_handler() = default;
};

class KELOBASE_API world {
 public:
  world() = default;
  ~world() { m_initialized = false; }
  bool initialize() {
    m_initialized = true;
    return true;
  }
  bool is_initialized() const { return m_initialized; }
  // The manager built from the description file; empty when the world is not
  // initialized or any step fails.
  dataset_manager_ptr load_dataset(const pathname& path, world_notify_handler* handler);

 private:
  bool m_initialized = false;
};

class KELOBASE_API dataset_manager_interface : public reference_counter_impl<dataset_manager_interface> {
 public:
  virtual ~dataset_manager_interface();
  virtual bool start() = 0;
  virtual bool stop() = 0;
  virtual world* get_world() const = 0;
  // The kinds not built yet are reached through the common interface.
  virtual dataset_ptr get_dem_dataset() const = 0;
  virtual intrusive_ptr<texture_dataset_interface> get_texture_dataset() const = 0;
  virtual dataset_ptr get_vector_dataset() const = 0;
  virtual dataset_ptr get_drm_dataset() const = 0;
  virtual bool load(const pathname& path, world_notify_handler* handler) = 0;
  virtual bool is_loading() = 0;
  virtual uint64_t loading_count() = 0;
  virtual unsigned find_dataset(const char16_t* name) const = 0;
  virtual dataset_ptr get_dataset(int id) const = 0;
  virtual int dataset_count() const = 0;
  virtual bool purge_dataset(int id, systime time, bool no_wait) = 0;
  virtual void purge_all(systime time, bool no_wait) = 0;
  virtual dataset_attributes& get_attributes() = 0;
  virtual const dataset_attributes& get_attributes() const = 0;
};

// The registry of further dataset kinds: static objects of the kernel library,
// each at the head of one process-wide list.
class KELOBASE_API dataset_factory {
 public:
  virtual dataset_ptr create(unsigned id, data_loader* loader) = 0;
  static dataset_factory* root() { return m_root; }
  dataset_factory* next() const { return m_next; }

 protected:
  dataset_factory();
  dataset_factory(const dataset_factory& other);
  dataset_factory& operator=(const dataset_factory& other);
  virtual ~dataset_factory();

 private:
  static dataset_factory* m_root;
  dataset_factory* m_next = nullptr;
};

class KELOBASE_API dataset_mgr_impl : public dataset_manager_interface {
 public:
  explicit dataset_mgr_impl(world* owner);
  ~dataset_mgr_impl() override;

  bool start() override;
  bool stop() override;
  world* get_world() const override { return m_world; }
  dataset_ptr get_dem_dataset() const override { return m_dem; }
  intrusive_ptr<texture_dataset_interface> get_texture_dataset() const override { return m_texture; }
  dataset_ptr get_vector_dataset() const override { return m_vector; }
  dataset_ptr get_drm_dataset() const override { return m_drm; }
  bool load(const pathname& path, world_notify_handler* handler) override;
  bool is_loading() override { return m_loader.is_busy(); }
  uint64_t loading_count() override { return m_loader.pending_count(); }
  unsigned find_dataset(const char16_t* name) const override;
  dataset_ptr get_dataset(int id) const override;
  int dataset_count() const override { return int(m_datasets.size()); }
  bool purge_dataset(int id, systime time, bool no_wait) override;
  void purge_all(systime time, bool no_wait) override;
  dataset_attributes& get_attributes() override { return m_attributes; }
  const dataset_attributes& get_attributes() const override { return m_attributes; }

  // One description file from its bytes (code page 932), as read from
  // `name` through `source`: the entry point for outside bytes.
  bool load_description_bytes(const data_source_ptr& source, const pathname& name, const xbuffer& bytes,
                               world_notify_handler* handler);

 private:
  bool load_description(const data_source_ptr& parent, const pathname& path, world_notify_handler* handler);
  void add_dummy_dem_levels();

  world* m_world;
  dataset_ptr m_dem;
  intrusive_ptr<texture_dataset_interface> m_texture;
  dataset_ptr m_vector;
  dataset_ptr m_drm;
  std::vector<dataset_ptr> m_datasets;
  loader m_loader;
  dataset_attributes m_attributes;
  // Description files being loaded, to refuse one that lists itself.
  std::set<std::u16string> m_loading;
};

}  // namespace Kelo
