// Number text as settings, option values and attributes give it: every width
// and base of parse_number, and the list form.
#include <cstdint>
#include <string>

#include "kernel/foundation/parse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);  // stops at the first NUL
    const char* s = text.c_str();
    int i; unsigned u; long long ll; unsigned long long ull; double d; float f;
    Kelo::parse_number(s, i);
    Kelo::parse_number(s, u, 16);
    Kelo::parse_number(s, ll, 0);
    Kelo::parse_number(s, ull, 36);
    Kelo::parse_number(s, d);
    Kelo::parse_number(s, f);
    double list[8];
    Kelo::parse_numbers(s, list, 8);
    return 0;
}
