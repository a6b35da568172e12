// File transfers in pieces, command-line quoting, variable references and the
// component notices.
#include "kernel/foundation/process_utils.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/kernel_text_ids.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/startup.h"
#include "kernel/foundation/syslog.h"

namespace Kelo {

// Calls transfer with the offset reached so far and a piece of at most io_piece_size bytes. If
// that size were 4, a count of 10 would go as 4, 4 and 2. True means no piece failed, not that
// everything moved: callers compare *done with count. A count of 0 succeeds without a call.
bool transfer_in_pieces(const piece_transfer& transfer, std::uint32_t count, std::uint32_t* done) {
    std::uint32_t total = 0;
    if (done) *done = 0;
    while (total < count) {
        const std::uint32_t piece = std::min(count - total, io_piece_size);
        const long long moved = transfer(total, piece);
        if (moved < 0) return false;
        total += static_cast<std::uint32_t>(moved);
        // Updated after each piece, so that a later failure still reports the bytes that were
        // moved before it.
        if (done) *done = total;
        if (static_cast<std::uint32_t>(moved) < piece) break;  // end of file
    }
    return true;
}

namespace {

// A read interrupted by a signal before any byte arrived reports EINTR, so repeating it loses
// nothing. 0 means end of file, -1 a real error.
long long read_some(int fd, void* buffer, std::uint32_t bytes) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, bytes);
        if (n >= 0 || errno != EINTR) return n;
    }
}

long long write_some(int fd, const void* data, std::uint32_t bytes) {
    for (;;) {
        const ssize_t n = ::write(fd, data, bytes);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

// With overlapped, reads once at the given offset and leaves the file position of the handle
// alone. Without it, reads on from the current position in pieces.
bool ReadFile(int handle, void* buffer, std::uint32_t count, std::uint32_t* done, overlapped_io* overlapped) {
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    if (overlapped) {
        const ssize_t n = ::pread(handle, bytes, count, static_cast<off_t>(overlapped->offset));
        // A failed call returns -1, which must not reach the unsigned count; it is reported as 0
        // bytes.
        if (done) *done = n > 0 ? static_cast<std::uint32_t>(n) : 0;
        return n >= 0;
    }
    // The offset handed to the lambda is the place in the buffer; the file position advances by
    // itself with each read.
    return transfer_in_pieces(
        [&](std::uint64_t offset, std::uint32_t piece) { return read_some(handle, bytes + offset, piece); }, count,
        done);
}

// Mirrors ReadFile: one positioned write with overlapped, otherwise pieces from the current file
// position.
bool WriteFile(int handle, const void* data, std::uint32_t count, std::uint32_t* done, overlapped_io* overlapped) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (overlapped) {
        const ssize_t n = ::pwrite(handle, bytes, count, static_cast<off_t>(overlapped->offset));
        if (done) *done = n > 0 ? static_cast<std::uint32_t>(n) : 0;
        return n >= 0;
    }
    return transfer_in_pieces(
        [&](std::uint64_t offset, std::uint32_t piece) { return write_some(handle, bytes + offset, piece); }, count,
        done);
}

// Returns the bytes the stream accepted, and a result below count means a write error. The stream
// may still buffer them, so a full count does not prove that they reached the file.
std::size_t write_buffer(std::FILE* stream, const void* data, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::size_t total = 0;
    while (total < count) {
        const std::size_t piece = std::min<std::size_t>(count - total, io_piece_size);
        const std::size_t n = std::fwrite(bytes + total, 1, piece, stream);
        total += n;
        if (n < piece) break;
    }
    return total;
}

// Makes text fit between double quotes on a Windows-style command line; the quotes themselves are
// not added. A run of backslashes at the end is doubled too, since otherwise the last one would
// escape the closing quote.
CKeloString EscapeCommandLine(const char16_t* text) {
    CKeloString out;
    if (!text) return out;
    for (const char16_t* p = text; *p;) {
        if (*p != u'\\') {
            if (*p == u'"') out += u'\\';
            out += *p++;
            continue;
        }
        // For the text a\"b the run is 1 and a quote follows, so two backslashes go out; the next
        // round adds one more and the quote, giving a\\\"b. In a\b the single backslash stays
        // single.
        int run = 0;
        while (*p == u'\\') ++run, ++p;
        // Backslashes are literal unless a quote or the end follows them.
        const int copies = (*p == u'"' || *p == 0) ? 2 * run : run;
        for (int i = 0; i < copies; ++i) out += u'\\';
    }
    return out;
}

// Turns backslash-n into a line feed and any other escaped character into itself. The scan
// consumes both characters of a pair, so two backslashes followed by n give a backslash and an n,
// not a line feed.
CKeloString Unescape(const CKeloString& text) {
    if (text.Find(u'\\') < 0) return text;
    CKeloString out;
    const char16_t* p = text.GetString();
    for (; *p; ++p) {
        if (*p != u'\\') {
            out += *p;
            continue;
        }
        if (!p[1]) break;  // a trailing backslash is dropped
        ++p;
        out += *p == u'n' ? u'\n' : *p;
    }
    return out;
}

// Replaces each ${name} by what the resolver returns, in one pass. Values are not scanned again,
// so a reference inside a value stays as text and cannot cause endless expansion.
CKeloString SubstituteVariables(const char16_t* text, variable_resolver resolver) {
    CKeloString out;
    if (!text) return out;
    const char16_t* p = text;
    while (*p) {
        if (p[0] != u'$' || p[1] != u'{') {
            out += *p++;
            continue;
        }
        // The first closing brace ends the name, so references do not nest.
        const char16_t* close = p + 2;
        while (*close && *close != u'}') ++close;
        if (!*close) {
            // No closing brace: keep the rest as written rather than lose it.
            out += p;
            break;
        }
        CKeloString name(p + 2, static_cast<int>(close - (p + 2)));
        name.Trim();
        if (resolver) {
            // A null result, like a missing resolver, makes the reference vanish. The returned
            // text is appended at once and need not live longer than that.
            if (const char16_t* value = resolver(name)) out += value;
        }
        p = close + 1;
    }
    return out;
}

// ---- component notices ----

namespace {

// Titles (ids 1-9) and notice texts (TEXT resources 1, 2, 3, 5)
// of the kernel's built-in component notices.
const string_resource license_titles[] = {
    {1, u"Global satellite image mosaic: imagery courtesy of its publisher, used under its terms of use"},
    {2, u"Global Landsat data set: courtesy of the U.S. Geological Survey"},
    {3, u"SRTM elevation data: courtesy of the Shuttle Radar Topography Mission (NASA, NGA)"},
    {4, u"This software is based in part on the work of the Independent JPEG Group"},
    {5, u"TIFF library"},
    {6, u"Zip and unzip code"},
    {7, u"Derived from the RSA Data Security, Inc. MD5 Message-Digest Algorithm"},
    {8, u"zlib compression library"},
    {9, u"GeoTIFF library"},
};

const char16_t notice_zip[] =
    u"Zip and unzip code, Copyright (C) 1998-2010 Gilles Vollant and contributors.\n"
    u"Distributed under the zlib license: this software is provided 'as-is', without any express or implied "
    u"warranty. Permission is granted to anyone to use it for any purpose, including commercial applications, "
    u"and to alter and redistribute it freely, subject to the restrictions of that license.";
const char16_t notice_tiff[] =
    u"Copyright (c) 1988-1997 Sam Leffler\nCopyright (c) 1991-1997 Silicon Graphics, Inc.\n"
    u"Permission to use, copy, modify, distribute, and sell this software and its documentation for any purpose "
    u"is hereby granted without fee, provided that the above copyright notices and this permission notice appear "
    u"in all copies of the software and related documentation.\n"
    u"THE SOFTWARE IS PROVIDED \"AS-IS\" AND WITHOUT WARRANTY OF ANY KIND.";
const char16_t notice_zlib[] =
    u"zlib, Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler.\n"
    u"This software is provided 'as-is', without any express or implied warranty. In no event will the authors "
    u"be held liable for any damages arising from the use of this software.\n"
    u"Permission is granted to anyone to use this software for any purpose, including commercial applications, "
    u"and to alter it and redistribute it freely, subject to the following restrictions:\n"
    u"1. The origin of this software must not be misrepresented; you must not claim that you wrote the original "
    u"software.\n2. Altered source versions must be plainly marked as such, and must not be misrepresented as "
    u"being the original software.\n3. This notice may not be removed or altered from any source distribution.";
const char16_t notice_geotiff[] =
    u"GeoTIFF library: portions are in the public domain; other portions Copyright (c) 1999 Frank Warmerdam, "
    u"distributed under a permissive MIT-style license.";

// Ties a resource id to its text, which must end in a zero because build_license_list converts up
// to it.
struct notice_text {
    unsigned id;
    const char16_t* text;
};
// The ids must cover the non-zero text_id values in built_ins; a notice missing here would show
// its title with no text.
const notice_text notice_texts[] = {{1, notice_zip}, {2, notice_tiff}, {3, notice_zlib}, {5, notice_geotiff}};

// The registered bytes: UTF-16 little-endian with a byte-order mark, written
// unit by unit.
std::vector<std::vector<std::uint8_t>>& notice_bytes() {
    // Created on first use, so it does not depend on the order of static initialisation. It owns
    // the memory behind the registered resources and has to stay filled until they are removed.
    static std::vector<std::vector<std::uint8_t>> bytes;
    return bytes;
}

struct built_in {
    unsigned title_id;
    unsigned text_id;
};
// The order here is the order of GetLicenseData, not that of the ids: index 4 is title 5 with text
// 2, the TIFF library and its notice. Text 0 means a title alone.
const built_in built_ins[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 2}, {9, 5}, {6, 1}, {7, 0}, {8, 3}};

std::vector<LicenseData>& added_notices() {
    static std::vector<LicenseData> list;
    return list;
}


// The notice text of a resource: UTF-16 little-endian, read unit by unit.
void load_notice_text(const void* module, LicenseData& entry, unsigned text_id, const char* type) {
    binary_resource res(module, text_id, type);
    // Without the resource the entry keeps the text it had.
    if (!res) return;
    const std::size_t units = static_cast<std::size_t>(res.size() / 2);
    std::u16string text(units, u'\0');
    // Shifting bytes together works for any byte order of the processor and needs no alignment:
    // 0x54 0x00 gives 'T'. An odd last byte was already dropped by the division above.
    for (std::size_t i = 0; i < units; ++i)
        text[i] = static_cast<char16_t>(res.data()[2 * i] | (res.data()[2 * i + 1] << 8));
    entry.text = CKeloString(text.data(), static_cast<int>(units));
}

// Cuts the title to 1023 units. The length is measured first, so title must not be null.
CKeloString title_text(const char16_t* title) {
    return CKeloString(title, static_cast<int>(std::min<std::size_t>(std::char_traits<char16_t>::length(title), 1023)));
}

}  // namespace

// Returns false and leaves the entry untouched when the title is not found. A missing text does
// not count as failure.
bool LoadLicenseData(const void* module, LicenseData& entry, unsigned title_id, unsigned text_id, const char* type) {
    const char16_t* title = find_string_resource(module, title_id);
    if (!title) return false;
    entry.title = title_text(title);
    if (text_id != 0) load_notice_text(module, entry, text_id, type);
    return true;
}

// Ignores an entry without a title, while add_license_notice also takes one that has text only.
// Both store a copy and do not look for duplicates.
void AddLicenseData(const LicenseData& entry) {
    if (!entry.title.IsEmpty()) added_notices().push_back(entry);
}

void add_license_notice(const LicenseData& entry) {
    if (!entry.title.IsEmpty() || !entry.text.IsEmpty()) added_notices().push_back(entry);
}

// Numbers the built-in notices first and the added ones after them, so a caller can count up from
// 0 until the result is false. The entry is emptied first and stays empty on false.
bool GetLicenseData(std::size_t index, LicenseData& entry) {
    entry.title.Empty();
    entry.text.Empty();
    if (index < std::size(built_ins)) {
        // The kernel's titles stay out of the shared string search, where ids
        // 1-9 would hide other modules' texts: they are kernel texts of the
        // language, the built-in English ones until the texts load.
        const unsigned title_id = built_ins[index].title_id;
        // Relies on the kernel text ids of the titles being consecutive: title 5 asks for
        // licenseTitle1 + 4.
        for (const string_resource& t : license_titles)
            if (t.id == title_id)
                entry.title = title_text(kernel_text(kernel_text_id::licenseTitle1 + title_id - 1, t.text).GetString());
        if (built_ins[index].text_id)
            load_notice_text(kelobase_module(), entry, built_ins[index].text_id, "TEXT");
        return true;
    }
    // The index is at least the number of built-ins here, so the unsigned subtraction cannot wrap.
    index -= std::size(built_ins);
    if (index >= added_notices().size()) return false;
    entry = added_notices()[index];
    return true;
}

namespace startup {

// Has to run before GetLicenseData can deliver the built-in notice texts, which are found through
// the resources registered here.
void build_license_list() {
    auto& bytes = notice_bytes();
    bytes.clear();
    for (const notice_text& n : notice_texts) {
        std::vector<std::uint8_t> b{0xFF, 0xFE};
        for (const char16_t* p = n.text; *p; ++p) {
            b.push_back(static_cast<std::uint8_t>(*p & 0xFF));
            b.push_back(static_cast<std::uint8_t>(*p >> 8));
        }
        bytes.push_back(std::move(b));
        // The pointer stays good while the outer list grows: growth moves the inner vectors, and a
        // moved vector keeps its heap block. Registering before the move into the list would rest
        // on the same rule, but changing the bytes afterwards would not be covered by it.
        register_binary_resource(kelobase_module(), n.id, "TEXT", bytes.back().data(), bytes.back().size());
    }
}

void teardown_license_list() {
    // Unregister first, then free, so that no registered resource refers to released bytes. Added
    // notices are kept.
    remove_binary_resources(kelobase_module());
    notice_bytes().clear();
}

}  // namespace startup

}  // namespace Kelo
