#pragma once
// Options of a wide argument vector, read one at a time: letters after '-'
// (clustered or not), long options after '--' (any unique prefix, the
// argument after '=' or in the next argument), and optionally non-option
// arguments handed back in order. The vector is never reordered or copied.
// Errors go through six virtual operations that write a fixed message to the
// standard error stream; a derived class may replace them.
#include <cstdint>

#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API CGetOptions {
 public:
  struct Option {
    const char16_t* name;  // without the leading '--'; null ends the table
    int32_t has_arg;       // below 1 none, 1 required, above 1 optional
    int32_t* flag;         // when set, a match stores val here and returns 0
    int32_t val;
  };

  CGetOptions(int argc, const char16_t* const* argv, const char16_t* short_options,
              const Option* long_options = nullptr, int* long_index = nullptr);
  CGetOptions(const CGetOptions&) = default;
  CGetOptions& operator=(const CGetOptions&) = default;

  int GetNext();
  int GetOptionChar() const { return m_option; }
  const char16_t* GetArgument() const { return m_argument; }
  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }
  void Rewind();
  bool HasErrors() const { return m_errors > 0; }
  const char16_t* GetProgramName() const { return m_program; }
  int GetArgumentCount() const { return m_argc; }
  const char16_t* const* WholeArguments() const { return m_argv; }

 protected:
  virtual void OptionRequiresArgument(char16_t letter) const;
  virtual void OptionRequiresArgument(const char16_t* name) const;
  virtual void OptionTakesNoArgument(const char16_t* name) const;
  virtual void UnrecognizedOption(char16_t letter) const;
  virtual void UnrecognizedOption(const char16_t* typed) const;
  virtual void AmbiguousOption(const char16_t* typed) const;

 private:
  int long_option(const char16_t* text);
  void advance();
  const char16_t* takes_argument(char16_t letter, bool& found) const;

  int m_index = 1;
  int m_option = -1;
  int m_errors = 0;
  const char16_t* m_argument = nullptr;
  const char16_t* m_cluster = nullptr;
  const char16_t* m_program = nullptr;
  int m_argc = 0;
  const char16_t* const* m_argv = nullptr;
  const char16_t* m_short = nullptr;
  bool m_nonoption_mode = false;
  const Option* m_long = nullptr;
  int* m_long_index = nullptr;
  char16_t m_prefix = u'-';
};

}  // namespace Kelo
