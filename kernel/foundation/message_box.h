#pragma once
// User-facing message boxes through one replaceable process-wide handler, and
// the texts of system error codes and shell-execution results.
#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"

#include <cstdint>

namespace Kelo {

// Style flags and answers in the usual message-box numbering.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_ABORTRETRYIGNORE = 0x2,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_CANCELTRYCONTINUE = 0x6,
    MB_TYPEMASK = 0xF,
    MB_ICONERROR = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONINFORMATION = 0x40,
    MB_ICONMASK = 0xF0,
    MB_DEFBUTTON1 = 0x000,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
    MB_DEFMASK = 0xF00,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7,
             IDTRYAGAIN = 10, IDCONTINUE = 11 };

// Flags of the message formatter.
enum : unsigned {
    FORMAT_MESSAGE_IGNORE_INSERTS = 0x200,
    FORMAT_MESSAGE_FROM_STRING = 0x400,
    FORMAT_MESSAGE_FROM_HMODULE = 0x800,
    FORMAT_MESSAGE_FROM_SYSTEM = 0x1000,
    FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000,
};

// (text, style flags) -> the button chosen.
using message_box_handler = int (*)(const char16_t* text, unsigned style);

// The default handler: the text goes to stderr (there is no window to show it
// in) and the style's default button is the answer.
KELOBASE_API int default_message_box(const char16_t* text, unsigned style);
// The button a box of this style answers when nobody chooses.
KELOBASE_API int default_button(unsigned style);

// Installs a handler (null restores the default) and returns the previous one.
// Called once at start-up, before any message is shown; takes no lock.
KELOBASE_API message_box_handler set_message_box_handler(message_box_handler handler);
KELOBASE_API int KeloMessageBox(const char16_t* text, unsigned style);

// The kernel's resource texts by id, filled in once they are loaded. Until
// then, and for a missing or blank text, a lookup yields the text's key.
using kernel_text_lookup = const char16_t* (*)(unsigned id);
KELOBASE_API kernel_text_lookup set_kernel_text_lookup(kernel_text_lookup lookup);
KELOBASE_API bool kernel_texts_loaded();
KELOBASE_API CKeloString kernel_text(unsigned id, const char16_t* key);

// The message formatter. From the system: the kernel's own text of an error
// code, ending with a line break. From a string (source is a
// const char16_t*): %1..%99 take args[n - 1], %% is '%', %n a line break and
// %0 ends the text; with FORMAT_MESSAGE_IGNORE_INSERTS (added when args is
// null) inserts stay as written. Anything else gives an empty text.
KELOBASE_API CKeloString KeloFormatWin32Message(unsigned flags, const void* source, unsigned message_id,
                                                unsigned language_id, const char16_t* const* args);
// Option 1: also describe code 0; option 2: no fallback texts.
KELOBASE_API CKeloString KeloGetWin32ErrorMessage(unsigned code, unsigned options = 0);
// Shows text (and the code's message when code is not 0) as a warning.
KELOBASE_API void KeloWin32MessageBox(const char16_t* text, unsigned code);
KELOBASE_API CKeloString KeloOutOfMemoryMessage();
// Empty for a successful shell-execution result (above 32), else its failure text.
KELOBASE_API CKeloString KeloSEErrorMessage(std::intptr_t result);

}  // namespace Kelo
