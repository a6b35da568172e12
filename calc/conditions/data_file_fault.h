#pragma once
// Why a data file could not be read: a short read or a field that breaks the
// format, with the place (byte offset) and what was found there.
#include <cstdint>
#include <string>

struct VelDataFault {
  enum Kind { kNone = 0, kShortRead, kInvalidFormat };
  Kind kind = kNone;
  int64_t offset = 0;
  std::string detail;  // UTF-8, for the log

  bool Set(Kind k, int64_t at, std::string text) {
    kind = k;
    offset = at;
    detail = std::move(text);
    return false;
  }
  // "at byte N: detail"
  std::string Describe() const { return "at byte " + std::to_string(offset) + ": " + detail; }
};

namespace Kelo {
class stdio_file_ex;
}
// Marks the file as of a bad format or as cut short and writes its
// last-error text to the log at the Error priority, with the place.
void LogDataFault(Kelo::stdio_file_ex& file, const VelDataFault& fault);
