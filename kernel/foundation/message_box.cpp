/*
 * Builds error and notice texts and shows them through a replaceable handler. Texts come from a
 * built-in table of Windows error numbers or from a lookup function that another layer installs;
 * kernel_text falls back to a key and KeloGetWin32ErrorMessage to a fixed English line.
 * KeloMessageBox is the one way to the handler, which by default prints to standard error and
 * answers with the default button. Handler and lookup are process-wide, and their setters return
 * the previous value so that a caller can put it back.
 */
#include "kernel/foundation/message_box.h"

#include <cstdio>
#include <string>

namespace Kelo {

namespace {

// Never null: the setter replaces null by the default, so KeloMessageBox can call it unchecked.
message_box_handler g_handler = &default_message_box;
// Null until a lookup is installed, which kernel_texts_loaded reports.
kernel_text_lookup g_kernel_texts = nullptr;

// Error texts of our own, in the system's error numbering.
struct error_text {
    unsigned code;
    const char16_t* text;
};
constexpr error_text error_texts[] = {
    {0, u"The operation succeeded."},
    {1, u"The function is not valid here."},
    {2, u"The file was not found."},
    {3, u"The path was not found."},
    {4, u"The file could not be opened."},
    {5, u"Access was denied."},
    {6, u"The handle is not valid."},
    {8, u"There is not enough memory to carry out this command."},
    {11, u"The program has a format that cannot be loaded."},
    {14, u"There is not enough memory to finish this operation."},
    {15, u"The drive was not found."},
    {16, u"The folder cannot be removed."},
    {17, u"The file cannot be moved to a different drive."},
    {18, u"There are no more files."},
    {19, u"The medium is write-protected."},
    {21, u"The device is not ready."},
    {23, u"A data error (cyclic redundancy check) occurred."},
    {29, u"The device could not be written to."},
    {30, u"The device could not be read from."},
    {32, u"The file is in use by another process."},
    {33, u"Another process has locked a portion of the file."},
    {38, u"The end of the file was reached."},
    {39, u"The disk is full."},
    {50, u"The request is not supported."},
    {53, u"The network path was not found."},
    {80, u"The file already exists."},
    {82, u"The file or folder cannot be created."},
    {87, u"A parameter is not valid."},
    {109, u"The pipe has been closed."},
    {112, u"There is not enough space on the disk."},
    {122, u"The data area given to a system call is too small."},
    {123, u"The file name, folder name or volume label is not valid."},
    {145, u"The folder is not empty."},
    {183, u"A file of that name already exists."},
    {206, u"The file name or extension is too long."},
    {267, u"The folder name is not valid."},
    {1117, u"An input/output device error stopped the request."},
    {1155, u"No program is associated with this file for this operation."},
    {1157, u"A library the program needs was not found."},
    {1224, u"The file has a mapped section open."},
    {1460, u"The time-out period expired."},
    {10004, u"A blocking socket call was interrupted."},
    {10013, u"Access to the socket was denied."},
    {10014, u"A bad address was given to a socket call."},
    {10022, u"An argument of a socket call is not valid."},
    {10024, u"Too many sockets are open."},
    {10035, u"The non-blocking socket operation cannot finish at once."},
    {10038, u"The operation was attempted on something that is not a socket."},
    {10048, u"The socket address is already in use."},
    {10049, u"The requested address is not valid here."},
    {10050, u"The network is down."},
    {10051, u"The network cannot be reached."},
    {10053, u"The connection was aborted on this host."},
    {10054, u"The connection was reset by the remote host."},
    {10057, u"The socket is not connected."},
    {10060, u"The connection attempt timed out."},
    {10061, u"The connection was refused by the remote host."},
    {10065, u"The host cannot be reached."},
    {11001, u"The host is not known."},
    {11002, u"The host name could not be resolved now; try again later."},
};

// Null tells an unknown code apart from one with a text; code 0 has a text of its own.
const char16_t* system_text(unsigned code) {
    for (const auto& e : error_texts)
        if (e.code == code) return e.text;
    return nullptr;
}

// The inserts of a message text: %1..%99, %%, %n, %0.
CKeloString format_inserts(const char16_t* text, const char16_t* const* args) {
    // Inserts are numbered from 1, so %1 takes args[0]. No count is passed: the array must reach
    // the highest number the text uses.
    CKeloString out;
    for (const char16_t* p = text; *p; ++p) {
        if (*p != u'%') {
            out.AppendChar(*p);
            continue;
        }
        const char16_t c = p[1];
        // %0 ends the message there; whatever follows it is dropped.
        if (c == u'0') break;
        if (c == u'n') {
            out.AppendChar(u'\n');
            ++p;
        } else if (c >= u'1' && c <= u'9') {
            int n = c - u'0';
            ++p;
            // A second digit belongs to the number, so %12 takes args[11], and a literal digit
            // cannot directly follow a one-digit insert. A null insert leaves nothing behind.
            if (p[1] >= u'0' && p[1] <= u'9') n = n * 10 + (*++p - u'0');
            if (args && args[n - 1]) out.Append(args[n - 1]);
        } else if (c) {
            out.AppendChar(c);  // %% and other escaped characters stand for themselves
            ++p;
        } else {
            // A lone % at the end stands for itself. The position is not advanced, so the loop
            // still meets the terminator.
            out.AppendChar(u'%');
        }
    }
    return out;
}

}  // namespace

// Works out which button a message box of this style would preselect, for answering without a
// user. A style of MB_YESNO with the second button as default gives row 4, index 1, hence IDNO.
int default_button(unsigned style) {
    static constexpr int buttons[][3] = {
        {IDOK, 0, 0},                        // MB_OK
        {IDOK, IDCANCEL, 0},                 // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                    // MB_YESNO
        {IDRETRY, IDCANCEL, 0},              // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
    };
    const unsigned type = style & MB_TYPEMASK;
    // Box types beyond the table are answered like a plain OK box.
    if (type >= std::size(buttons)) return IDOK;
    const unsigned index = (style & MB_DEFMASK) >> 8;
    const int button = index < 3 ? buttons[type][index] : 0;
    // A default position the box does not have, such as the third of two buttons, falls back to
    // the first button.
    return button ? button : buttons[type][0];
}

// Does not wait for anyone: the text goes out as UTF-8 and is flushed at once, and the caller gets
// the default answer.
int default_message_box(const char16_t* text, unsigned style) {
    const std::string line = to_utf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return default_button(style);
}

message_box_handler set_message_box_handler(message_box_handler handler) {
    message_box_handler previous = g_handler;
    g_handler = handler ? handler : &default_message_box;
    return previous;
}

int KeloMessageBox(const char16_t* text, unsigned style) { return g_handler(text ? text : u"", style); }

// Null is accepted and takes the texts away again, for instance before the code behind the lookup
// goes.
kernel_text_lookup set_kernel_text_lookup(kernel_text_lookup lookup) {
    kernel_text_lookup previous = g_kernel_texts;
    g_kernel_texts = lookup;
    return previous;
}

bool kernel_texts_loaded() { return g_kernel_texts != nullptr; }

CKeloString kernel_text(unsigned id, const char16_t* key) {
    const char16_t* text = g_kernel_texts ? g_kernel_texts(id) : nullptr;
    CKeloString result(text);
    // Trimming serves only this test; a text that is not blank is returned with its outer spaces
    // intact. A blank one gives way to the key, so the user sees at least a name.
    if (result.Trim().IsEmpty()) return CKeloString(key);
    return CKeloString(text);
}

CKeloString KeloFormatWin32Message(unsigned flags, const void* source, unsigned message_id, unsigned,
                                   const char16_t* const* args) {
    // Without arguments the insert marks stay in the text as they are, rather than being replaced
    // by nothing.
    if (!args) flags |= FORMAT_MESSAGE_IGNORE_INSERTS;
    const char16_t* text = nullptr;
    CKeloString system;
    if (flags & FORMAT_MESSAGE_FROM_STRING) {
        text = static_cast<const char16_t*>(source);
    } else if (flags & FORMAT_MESSAGE_FROM_SYSTEM) {
        const char16_t* known = system_text(message_id);
        // An empty result is the sign for an unknown code; KeloGetWin32ErrorMessage relies on it
        // to choose its fallback.
        if (!known) return CKeloString();
        system = known;
        system += u"\n";  // system messages end with a line break
        // Taken only after the line break is appended, since appending may move the string's
        // storage. The pointer stays good because the string outlives both returns below.
        text = system.GetString();
    }
    if (!text) return CKeloString();
    if (flags & FORMAT_MESSAGE_IGNORE_INSERTS) return CKeloString(text);
    return format_inserts(text, args);
}

// Option bit 1 asks for a text even for code 0, which otherwise gives an empty string. Option bit
// 2 returns an unknown code as an empty string instead of a made-up message.
CKeloString KeloGetWin32ErrorMessage(unsigned code, unsigned options) {
    if (code == 0 && !(options & 1)) return CKeloString();
    CKeloString text = KeloFormatWin32Message(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, nullptr);
    if (!text.IsEmpty() || (options & 2)) return text;
    // Without a lookup, kernel_text would return the bare key, which is no message for a user, so
    // this step is skipped.
    if (kernel_texts_loaded()) {
        const std::u16string number = to_u16string(std::to_string(code));
        const char16_t* args[] = {number.c_str()};
        const CKeloString pattern = kernel_text(4, u"win32Error");
        text = FormatString(pattern.GetString(), args, 1);
    }
    // Reached with an empty text when no lookup is installed or the pattern produced nothing. Code
    // 9999 then reads "Unknown Windows error: 9999".
    if (text.IsEmpty()) text = FormatCString(u"Unknown Windows error: %u", code);
    return text;
}

void KeloWin32MessageBox(const char16_t* text, unsigned code) {
    // Code 0 means there is no system error to explain, so the caller's text stands alone.
    if (code == 0) {
        KeloMessageBox(text, MB_ICONEXCLAMATION | MB_OK);
        return;
    }
    const CKeloString message = KeloGetWin32ErrorMessage(code);
    // The caller's text comes first and the system's reason on the next line. Null is replaced
    // here because it would otherwise reach the %s of the format.
    const CKeloString both = FormatCString(u"%s\n%s", text ? text : u"", message.GetString());
    KeloMessageBox(both.GetString(), MB_ICONEXCLAMATION | MB_OK);
}

CKeloString KeloOutOfMemoryMessage() { return kernel_text(3, u"notEnoughMemory"); }

// Words the result of a ShellExecute call, where values above 32 mean success and give an empty
// string. Small values without a case of their own, negative ones included, get the unknown-error
// text.
CKeloString KeloSEErrorMessage(std::intptr_t v) {
    switch (v) {
    case 0: return kernel_text(30, u"seErrOOMR");
    // These values mean the same in the Windows error numbering and can be looked up directly.
    case 2: case 3: case 5: case 8: case 11: return KeloGetWin32ErrorMessage(static_cast<unsigned>(v));
    // From here on the two numberings part: 26 is the sharing violation, which is error 32,
    // whereas a result of 32 below means a missing library, error 1157.
    case 26: return KeloGetWin32ErrorMessage(32);
    case 27: return kernel_text(31, u"seErrAssocIncomplete");
    case 28: return kernel_text(34, u"seErrDDETimeout");
    case 29: return kernel_text(33, u"seErrDDEFail");
    case 30: return kernel_text(32, u"seErrDDEBusy");
    case 31: return KeloGetWin32ErrorMessage(1155);
    case 32: return KeloGetWin32ErrorMessage(1157);
    default: return v > 32 ? CKeloString() : kernel_text(35, u"seErrUnknown");
    }
}

}  // namespace Kelo
