// The factory registry and the local-folder and HTTP sources.
#include "kernel/data/data_source.h"

#include "kernel/data/download_detail.h"
#include "kernel/data/urlcache_fetch.h"

namespace Kelo {

namespace {

// Turns a location text into a data source by asking registered factories in list order, and reads
// named files from a local folder or over HTTP. Factories link themselves into the list behind
// list_head when constructed and unlink when destroyed. create and exists both resolve a location
// alone or against a parent, and the first factory that recognises it gives the final answer. Each
// source keeps a base ending in a separator, so a file name or relative location can simply be
// appended. The head is a function-local static, usable by factories constructed during static
// initialisation.
data_source_factory*& list_head() {
  static data_source_factory* head = nullptr;
  return head;
}

bool is_ascii_letter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Case-sensitive. A text shorter than the prefix fails at its terminating zero, so nothing past
// its end is read.
bool starts_with(const pathname& p, const char16_t* prefix) {
  const char16_t* s = p.c_str();
  while (*prefix)
    if (*s++ != *prefix++) return false;
  return true;
}

// The trailing-separator rule of both sources: exactly one separator at the
// end is kept; none, or more than one, becomes a single "/".
bool ends_with_doubled_separator(const pathname& p) {
  int n = p.length();
  return n >= 2 && pathname::is_sepchar(p.c_str()[n - 1]) && pathname::is_sepchar(p.c_str()[n - 2]);
}

// "a" and "a//" both become "a/", while a single trailing separator stays as written, backslash
// included. doubled forces the rewrite when the caller saw two separators in the text before
// converting it.
pathname with_one_trailing_separator(pathname base, bool doubled = false) {
  int n = base.length();
  bool one = n >= 1 && pathname::is_sepchar(base.c_str()[n - 1]) && !ends_with_doubled_separator(base);
  if (!one || doubled) {
    base.remove_trail_sepchars();
    base.append(u'/');
  }
  return base;
}

}  // namespace

data_source_interface::~data_source_interface() = default;

// The newest factory goes to the head and is therefore asked first.
data_source_factory::data_source_factory() {
  next = list_head();
  list_head() = this;
}

data_source_factory::~data_source_factory() {
  // p points at the link itself, first the head and then each next field, so removing the first
  // entry needs no special case.
  for (data_source_factory** p = &list_head(); *p; p = &(*p)->next) {
    if (*p == this) {
      *p = next;
      break;
    }
  }
}

data_source_factory* data_source_factory::first() { return list_head(); }

// Gives an empty pointer when no factory accepts the location. Once one accepts, its result is
// returned as it is and no other factory is tried.
data_source_ptr data_source_factory::create(const pathname& location, const metadata_impl* metadata) {
  for (data_source_factory* f = first(); f; f = f->next)
    if (f->accepts(location)) return f->create_source(data_source_ptr(), location, metadata);
  return data_source_ptr();
}

data_source_ptr data_source_factory::create(const data_source_ptr& parent, const pathname& location,
                                            const metadata_impl* metadata) {
  if (!parent) return create(location, metadata);
  // A location that is complete by itself ignores the parent's place: one starting with a
  // separator goes to the local factory even under an HTTP parent. Anything else is appended, so
  // "tiles" under "C:/maps/" is looked up as "C:/maps/tiles".
  for (data_source_factory* f = first(); f; f = f->next)
    if (f->is_valid(location)) return f->create_source(parent, location, metadata);
  return create(parent->location() + location, metadata);
}

namespace {
// The separator stays with the folder: "tiles/11/a.dem" gives "tiles/11/" and "a.dem". Without a
// separator the folder is empty and the whole path is the name.
void split_folder(const pathname& path, pathname& folder, pathname& name) {
  int at = path.find_last_sepchar();
  if (at < 0) {
    folder = pathname();
    name = path;
  } else {
    folder = path.substr(0, at + 1);
    name = path.substr(at + 1);
  }
}
}  // namespace

data_source_ptr data_source_factory::create(const pathname& path, pathname& name, const metadata_impl* metadata) {
  pathname folder;
  split_folder(path, folder, name);
  return create(folder, metadata);
}

// A bare file name leaves an empty folder, which resolves to the parent's own location.
data_source_ptr data_source_factory::create(const data_source_ptr& parent, const pathname& path, pathname& name,
                                            const metadata_impl* metadata) {
  pathname folder;
  split_folder(path, folder, name);
  return create(parent, folder, metadata);
}

bool data_source_factory::exists(const pathname& path) {
  for (data_source_factory* f = first(); f; f = f->next)
    if (f->accepts(path)) return f->location_exists(path);
  return false;
}

// Resolves in the same order as create with a parent, so both settle on the same factory for the
// same text.
bool data_source_factory::exists(const data_source_ptr& parent, const pathname& path) {
  if (!parent) return exists(path);
  for (data_source_factory* f = first(); f; f = f->next)
    if (f->is_valid(path)) return f->location_exists(path);
  pathname joined = parent->location() + path;
  for (data_source_factory* f = first(); f; f = f->next)
    if (f->accepts(joined)) return f->location_exists(joined);
  return false;
}

// ---- local folder -------------------------------------------------------------------

local_data_source_impl::local_data_source_impl(const pathname& location)
    : m_base(with_one_trailing_separator(location.get_full_pathname(), ends_with_doubled_separator(location))) {}

// Local files carry no expiry, so the time is set to 0 even if loading fails; the cache flags have
// no effect here.
bool local_data_source_impl::read(const char16_t* name, xbuffer& buffer, unsigned, int64_t* time) {
  if (time) *time = 0;
  return buffer.load(m_base + name);
}

bool local_data_source_impl::write(const char16_t* name, const xbuffer& buffer) {
  return buffer.save(m_base + name);
}

data_source_ptr local_data_source_factory::create_source(const data_source_ptr&, const pathname& location,
                                                         const metadata_impl*) {
  return data_source_ptr(new local_data_source_impl(location));
}

// Only the first colon decides. None means a plain path, also an empty one; at index 1 after a
// letter it is a drive, as in "C:/maps". In an http location it sits at index 4, so that is
// refused.
bool local_data_source_factory::accepts(const pathname& location) const {
  const char16_t* s = location.c_str();
  int colon = -1;
  for (int i = 0; s[i]; ++i)
    if (s[i] == u':') {
      colon = i;
      break;
    }
  return colon < 0 || (colon == 1 && is_ascii_letter(s[0]));
}

// Tells a complete location from a relative one, which accepts does not: "tiles/11" is accepted
// but not valid here.
bool local_data_source_factory::is_valid(const pathname& location) const {
  const char16_t* s = location.c_str();
  if (!s[0]) return false;
  return pathname::is_sepchar(s[0]) || (is_ascii_letter(s[0]) && s[1] == u':');
}

bool local_data_source_factory::location_exists(const pathname& location) const { return location.exists(); }

// ---- HTTP ---------------------------------------------------------------------------

http_data_source_impl::http_data_source_impl(const pathname& location)
    : m_base(with_one_trailing_separator(location)) {}

// The name is appended to the base without any escaping, and each read flag becomes its own switch
// for the download. The caller learns only success or failure, as detail is dropped on return.
bool http_data_source_impl::read(const char16_t* name, xbuffer& buffer, unsigned flags, int64_t* time) {
  DownloadDetail detail;
  pathname url = m_base + name;
  return urlcache_download(nullptr, url.c_str(), buffer, time, (flags & read_use_cache) != 0,
                           (flags & read_remember_missing) != 0, detail);
}

bool http_data_source_impl::write(const char16_t*, const xbuffer&) { return false; }

data_source_ptr http_data_source_factory::create_source(const data_source_ptr&, const pathname& location,
                                                        const metadata_impl*) {
  return data_source_ptr(new http_data_source_impl(location));
}

bool http_data_source_factory::accepts(const pathname& location) const {
  return starts_with(location, u"http://") || starts_with(location, u"https://");
}

// An http location with its scheme is always complete, so both questions have the same answer.
bool http_data_source_factory::is_valid(const pathname& location) const { return accepts(location); }

// Sends no request: true says only that the form was recognised, and a missing file shows up when
// it is read.
bool http_data_source_factory::location_exists(const pathname&) const { return true; }

// The built-in factories, registered while the library loads. Each goes to
// the head of the list, so the list is walked local first, then HTTP.
namespace {
// Objects in one file are constructed in the order they are defined, so swapping these two lines
// would swap the order in which they are asked.
http_data_source_factory g_http_factory;
local_data_source_factory g_local_factory;
}  // namespace

}  // namespace Kelo
