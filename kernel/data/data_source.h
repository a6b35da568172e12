#pragma once
// Data sources: where description and tile files are read by name. Code that
// needs one hands a location text to the factory registry, which lets the
// first factory that recognises the form make the source. Relative
// locations resolve against a parent source.
#include <cstdint>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/kelobase_export.h"

namespace Kelo {

class metadata_impl;

class KELOBASE_API data_source_interface : public reference_counter_impl<data_source_interface> {
 public:
  enum read_flags : unsigned {
    read_use_cache = 1,         // serve from the local URL cache when fresh
    read_remember_missing = 2,  // remember an HTTP 404 in the URL cache
  };
  virtual ~data_source_interface();
  // The time, when asked for, receives the content's expiry as a file time (0: none).
  virtual bool read(const char16_t* name, xbuffer& buffer, unsigned flags, int64_t* time) = 0;
  virtual bool write(const char16_t* name, const xbuffer& buffer) = 0;
  virtual const pathname& location() const = 0;
};

using data_source_ptr = intrusive_ptr<data_source_interface>;

// Factories register themselves at construction, each at the head of one
// process-wide list that static initialisation builds before any thread runs.
class KELOBASE_API data_source_factory {
 public:
  data_source_factory(const data_source_factory&) = delete;
  data_source_factory& operator=(const data_source_factory&) = delete;

  // Makes a source of this factory's form (the registry's `create` names the
  // static entry points, so the slot has its own name).
  virtual data_source_ptr create_source(const data_source_ptr& parent, const pathname& location,
                                        const metadata_impl* metadata) = 0;
  virtual bool accepts(const pathname& location) const = 0;
  virtual bool is_valid(const pathname& location) const = 0;
  virtual bool location_exists(const pathname& location) const = 0;

  static data_source_ptr create(const pathname& location, const metadata_impl* metadata);
  static data_source_ptr create(const data_source_ptr& parent, const pathname& location,
                                const metadata_impl* metadata);
  // Splits path at its last separator: the folder makes the source, the rest
  // goes to name.
  static data_source_ptr create(const pathname& path, pathname& name, const metadata_impl* metadata);
  static data_source_ptr create(const data_source_ptr& parent, const pathname& path, pathname& name,
                                const metadata_impl* metadata);
  static bool exists(const pathname& path);
  static bool exists(const data_source_ptr& parent, const pathname& path);

  static data_source_factory* first();
  data_source_factory* next = nullptr;

 protected:
  data_source_factory();
  virtual ~data_source_factory();
};

class KELOBASE_API local_data_source_impl : public data_source_interface {
 public:
  explicit local_data_source_impl(const pathname& location);
  bool read(const char16_t* name, xbuffer& buffer, unsigned flags, int64_t* time) override;
  bool write(const char16_t* name, const xbuffer& buffer) override;
  const pathname& location() const override { return m_base; }

 private:
  pathname m_base;  // absolute, ends with a separator
};

class KELOBASE_API http_data_source_impl : public data_source_interface {
 public:
  explicit http_data_source_impl(const pathname& location);
  bool read(const char16_t* name, xbuffer& buffer, unsigned flags, int64_t* time) override;
  bool write(const char16_t* name, const xbuffer& buffer) override;
  const pathname& location() const override { return m_base; }

 private:
  pathname m_base;  // ends with a separator
};

class KELOBASE_API local_data_source_factory : public data_source_factory {
 public:
  data_source_ptr create_source(const data_source_ptr& parent, const pathname& location,
                                const metadata_impl* metadata) override;
  bool accepts(const pathname& location) const override;
  bool is_valid(const pathname& location) const override;
  bool location_exists(const pathname& location) const override;
};

class KELOBASE_API http_data_source_factory : public data_source_factory {
 public:
  data_source_ptr create_source(const data_source_ptr& parent, const pathname& location,
                                const metadata_impl* metadata) override;
  bool accepts(const pathname& location) const override;
  bool is_valid(const pathname& location) const override;
  bool location_exists(const pathname& location) const override;
};

}  // namespace Kelo
