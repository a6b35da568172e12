#pragma once
// The media entry points the movie output calls (StdAPI::MFStartup and so
// on), bound when the library loads to the FFmpeg libraries, looked up by
// soname. An entry whose library or symbol is missing keeps its failing
// replacement: E_NOTIMPL, E_NOINTERFACE, or an "Error: 0x%lx" text.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ui/keloview_export.h"

namespace Kelo::StdAPI {

using HRESULT = std::int32_t;
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);

struct entry_point {
  const char* name;     // the entry point's own name
  const char* library;  // the FFmpeg library that provides it
  const char* symbol;   // the symbol looked up there
  void* resolved;       // the symbol's address; null while unbound
};

// (library soname, symbol) -> address or null; the default uses dlopen and dlsym.
using resolver = void* (*)(const char* library, const char* symbol);
KELOVIEW_API void* dl_resolver(const char* library, const char* symbol);

// Looks every entry point up again (the library did once when it loaded);
// answers how many were bound. The libraries stay loaded.
KELOVIEW_API int bind_entry_points(resolver resolve);
KELOVIEW_API std::span<const entry_point> entry_points();
KELOVIEW_API const entry_point* find_entry_point(const char* name);

// Writes the error's text into the buffer (at most size characters with the
// terminator) and answers its length.
KELOVIEW_API std::uint32_t AMGetErrorTextW(HRESULT hr, char16_t* buffer, std::uint32_t size);
KELOVIEW_API HRESULT WMCreateProfileManager(void** manager);
KELOVIEW_API HRESULT MFStartup(std::uint32_t version, std::uint32_t flags);
KELOVIEW_API HRESULT MFShutdown();
KELOVIEW_API HRESULT MFTEnum(const void* category, std::uint32_t flags, const void* input, const void* output,
                             void* attributes, void** clsids, std::uint32_t* count);
KELOVIEW_API HRESULT MFTEnumEx(const void* category, std::uint32_t flags, const void* input, const void* output,
                               void*** activates, std::uint32_t* count);
KELOVIEW_API HRESULT MFCreateSinkWriterFromURL(const char16_t* url, void* byteStream, void* attributes, void** writer);
KELOVIEW_API HRESULT MFCreateSample(void** sample);
KELOVIEW_API HRESULT MFCreateMemoryBuffer(std::uint32_t maxLength, void** buffer);
KELOVIEW_API HRESULT MFCreateMediaType(void** type);
KELOVIEW_API HRESULT MFTUnregisterLocal(void* factory);
KELOVIEW_API HRESULT MFTRegisterLocal(void* factory, const void* category, const char16_t* name, std::uint32_t flags,
                                      std::uint32_t inputCount, const void* inputTypes, std::uint32_t outputCount,
                                      const void* outputTypes);

}  // namespace Kelo::StdAPI
