/*
 * Pairs the names of Windows media entry points with an FFmpeg library and symbol in one table,
 * and defines the functions of those names. bind_entry_points fills in the addresses through a
 * resolver, first during static initialisation with dl_resolver, and find_entry_point and
 * entry_points read the same table. The addresses are not called here: MFStartup and MFShutdown
 * only test whether theirs is null, and the other media functions answer the same whether bound or
 * not.
 */
#include "ui/framework/media_entry_points.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace Kelo::StdAPI {

namespace {

// The FFmpeg counterpart of each Windows media entry point.
entry_point g_entries[] = {
    {"AMGetErrorTextW", "libavutil.so.57", "av_strerror", nullptr},
    {"WMCreateProfileManager", "libavformat.so.59", "av_guess_format", nullptr},
    {"MFTEnum", "libavcodec.so.59", "avcodec_find_encoder", nullptr},
    {"MFTEnumEx", "libavcodec.so.59", "av_codec_iterate", nullptr},
    {"MFCreateSinkWriterFromURL", "libavformat.so.59", "avformat_alloc_output_context2", nullptr},
    {"MFStartup", "libavformat.so.59", "avformat_version", nullptr},
    {"MFShutdown", "libavformat.so.59", "avformat_version", nullptr},
    {"MFCreateSample", "libavcodec.so.59", "av_packet_alloc", nullptr},
    {"MFCreateMemoryBuffer", "libavutil.so.57", "av_buffer_alloc", nullptr},
    {"MFCreateMediaType", "libavcodec.so.59", "avcodec_parameters_alloc", nullptr},
    {"MFTUnregisterLocal", "libavcodec.so.59", "avcodec_find_encoder_by_name", nullptr},
    {"MFTRegisterLocal", "libavcodec.so.59", "avcodec_find_encoder_by_name", nullptr},
};

bool bound(const char* name) {
  const entry_point* e = find_entry_point(name);
  return e && e->resolved;
}

// Bound once when the library loads.
[[maybe_unused]] const int g_bound = bind_entry_points(&dl_resolver);

}  // namespace

void* dl_resolver(const char* library, const char* symbol) {
  // Kept loaded for the life of the process.
  void* handle = ::dlopen(library, RTLD_NOW | RTLD_LOCAL);
  // With glibc a null handle is RTLD_DEFAULT, so calling dlsym after a failed dlopen could find
  // the symbol in some other loaded library.
  return handle ? ::dlsym(handle, symbol) : nullptr;
}

// Overwrites every address, so a failed lookup also clears one bound earlier. A null resolver
// unbinds the whole table and answers 0. The table is written without a lock, so no other thread
// may be reading it meanwhile.
int bind_entry_points(resolver resolve) {
  int count = 0;
  for (entry_point& e : g_entries) {
    e.resolved = resolve ? resolve(e.library, e.symbol) : nullptr;
    if (e.resolved) ++count;
  }
  return count;
}

std::span<const entry_point> entry_points() { return g_entries; }

// A null name matches nothing. The pointer refers to the static table: it stays valid, but its
// resolved field changes with the next bind.
const entry_point* find_entry_point(const char* name) {
  for (const entry_point& e : g_entries)
    if (name && std::strcmp(e.name, name) == 0) return &e;
  return nullptr;
}

std::uint32_t AMGetErrorTextW(HRESULT hr, char16_t* buffer, std::uint32_t size) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "Error: 0x%lx", static_cast<unsigned long>(std::uint32_t(hr)));
  if (!buffer || size == 0) return 0;
  std::uint32_t i = 0;
  // One place is kept for the terminator: with size 8, 0x80004001 gives the seven characters
  // "Error: " and the answer 7, while 18 places hold all 17 characters.
  for (; i + 1 < size && i < static_cast<std::uint32_t>(n); ++i) buffer[i] = static_cast<char16_t>(text[i]);
  buffer[i] = 0;
  return i;
}

HRESULT WMCreateProfileManager(void** manager) {
  if (manager) *manager = nullptr;
  return E_NOINTERFACE;
}

// FFmpeg needs no start-up or shut-down of its own.
HRESULT MFStartup(std::uint32_t, std::uint32_t) { return bound("MFStartup") ? S_OK : E_NOTIMPL; }
HRESULT MFShutdown() { return bound("MFShutdown") ? S_OK : E_NOTIMPL; }

// The objects behind these come with the movie output; until then they fail
// as when the library is missing.
HRESULT MFTEnum(const void*, std::uint32_t, const void*, const void*, void*, void**, std::uint32_t* count) {
  // Only the count is cleared; the class id output is left as the caller had it.
  if (count) *count = 0;
  return E_NOTIMPL;
}
HRESULT MFTEnumEx(const void*, std::uint32_t, const void*, const void*, void***, std::uint32_t* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}
HRESULT MFCreateSinkWriterFromURL(const char16_t*, void*, void*, void** writer) {
  if (writer) *writer = nullptr;
  return E_NOTIMPL;
}
HRESULT MFCreateSample(void** sample) {
  if (sample) *sample = nullptr;
  return E_NOTIMPL;
}
HRESULT MFCreateMemoryBuffer(std::uint32_t, void** buffer) {
  if (buffer) *buffer = nullptr;
  return E_NOTIMPL;
}
HRESULT MFCreateMediaType(void** type) {
  if (type) *type = nullptr;
  return E_NOTIMPL;
}
HRESULT MFTUnregisterLocal(void*) { return E_NOTIMPL; }
HRESULT MFTRegisterLocal(void*, const void*, const char16_t*, std::uint32_t, std::uint32_t, const void*, std::uint32_t,
                         const void*) {
  return E_NOTIMPL;
}

}  // namespace Kelo::StdAPI
