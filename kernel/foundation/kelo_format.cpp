// printf-style formatting with the Windows rules for text widths and size
// prefixes, independent of the process locale.

#include "kernel/foundation/kelo_format.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <memory>
#include <type_traits>

#include "kernel/foundation/kelo_utf.h"

namespace Kelo {
namespace {

// Bounded output: writes what fits, counts everything.
template <typename C>
class Sink {
public:
  Sink(C* buf, size_t cap) : buf_(buf), cap_(cap) {}
  void put(C c) {
    // One unit is kept back for the terminator, so with cap_ 8 at most 7 units are stored. Written
    // as len_ + 1 < cap_, the test also works for cap_ 0, where cap_ - 1 would wrap around.
    if (len_ + 1 < cap_)
      buf_[len_] = c;
    ++len_;
  }
  void put(const C* p, size_t n) {
    if (len_ + 1 < cap_) {
      size_t room = cap_ - 1 - len_;
      std::memcpy(buf_ + len_, p, (n < room ? n : room) * sizeof(C));
    }
    len_ += n;
  }
  void fill(C c, size_t n) {
    if (len_ + 1 < cap_) {
      size_t room = cap_ - 1 - len_;
      size_t k = n < room ? n : room;
      for (size_t i = 0; i < k; ++i)
        buf_[len_ + i] = c;
    }
    len_ += n;
  }
  size_t length() const { return len_; }
  void clear() { len_ = 0; }
  void finish() {
    if (cap_ > 0)
      buf_[len_ < cap_ - 1 ? len_ : cap_ - 1] = 0;
  }

private:
  C* buf_;
  size_t cap_;
  size_t len_ = 0;
};

enum class Size { none, hh, h, l, ll, L, w, i32, i64, iptr, z, j, t };

struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  int width = 0;
  int precision = -1;  // -1: none
  Size size = Size::none;
  char conv = 0;
};

// The "C" locale for the floating-point conversions, made once.
locale_t c_locale() {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return loc;
}

// Switches the thread to the "C" locale for the life of a format call, on first need.
class CLocaleScope {
public:
  void enter() {
    if (!active_) {
      // uselocale affects the calling thread only. The flag keeps a second floating-point
      // conversion in the same format from saving the "C" locale as the one to restore.
      old_ = uselocale(c_locale());
      active_ = true;
    }
  }
  ~CLocaleScope() {
    if (active_)
      uselocale(old_);
  }

private:
  locale_t old_ = locale_t(0);
  bool active_ = false;
};

// Runs one format call: run copies literal text and, for each '%', lets parse fill a Conversion
// and convert fetch the argument and write it. Arguments come from args_ strictly in format order,
// so a converter that fetches the wrong type spoils the ones after it. C is the unit of the format
// and the output, Y the other of the two text widths. An object serves a single run, as args_ is
// not rewound.
template <typename C>
class Formatter {
public:
  using Y = std::conditional_t<std::is_same_v<C, char>, char16_t, char>;

  // The copy leaves the caller's list where it stands, so the caller can measure first and then
  // format with the same list.
  Formatter(C* buf, size_t cap, va_list args) : out_(buf, cap) { va_copy(args_, args); }
  ~Formatter() { va_end(args_); }

  int run(const C* f) {
    while (*f) {
      if (*f != '%') {
        const C* start = f;
        while (*f && *f != '%')
          ++f;
        out_.put(start, size_t(f - start));
        continue;
      }
      ++f;
      Conversion conv;
      if (!parse(f, conv) || !convert(conv))
        return finish(false);
      if (out_.length() > size_t(INT_MAX))
        return finish(false);
    }
    return finish(true);
  }

private:
  // A failed format leaves an empty text rather than a partial one.
  int finish(bool ok) {
    ok = ok && out_.length() <= size_t(INT_MAX);
    if (!ok)
      out_.clear();
    out_.finish();
    // The length is that of the whole text even when the buffer cut it, so a result equal to or
    // above a nonzero capacity means truncation.
    return ok ? int(out_.length()) : -1;
  }

  static bool digit(C c) { return c >= '0' && c <= '9'; }

  // Reads digits or '*'; false on overflow.
  bool number(const C*& f, int& value, bool& star) {
    star = false;
    if (*f == '*') {
      ++f;
      star = true;
      value = va_arg(args_, int);
      return true;
    }
    long long v = 0;
    while (digit(*f)) {
      v = v * 10 + (*f - '0');
      // Checked at each digit: v is at most INT_MAX before the multiplication, so the long long
      // cannot overflow however many digits follow. With no digit at all the value is 0, which
      // gives "%.f" a precision of 0.
      if (v > INT_MAX)
        return false;
      ++f;
    }
    value = int(v);
    return true;
  }

  bool parse(const C*& f, Conversion& s) {
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" sets zero and
    // leaves 8 as the width.
    for (;; ++f) {
      if (*f == '-')
        s.left = true;
      else if (*f == '+')
        s.plus = true;
      else if (*f == ' ')
        s.space = true;
      else if (*f == '#')
        s.alt = true;
      else if (*f == '0')
        s.zero = true;
      else
        break;
    }
    bool star;
    if (!number(f, s.width, star))
      return false;
    if (s.width < 0) {  // a negative '*' width means left-justified
      s.left = true;
      // INT_MIN has no positive counterpart in int, so negating it would overflow.
      s.width = s.width == INT_MIN ? INT_MAX : -s.width;
    }
    if (*f == '.') {
      ++f;
      if (!number(f, s.precision, star))
        return false;
      // A negative '*' precision counts as none given, so "%.*d" with -3 prints like "%d".
      if (s.precision < 0)
        s.precision = -1;
    }
    switch (*f) {
      case 'h':
        ++f;
        s.size = Size::h;
        if (*f == 'h') {
          ++f;
          s.size = Size::hh;
        }
        break;
      case 'l':
        ++f;
        s.size = Size::l;
        if (*f == 'l') {
          ++f;
          s.size = Size::ll;
        }
        break;
      case 'L': ++f; s.size = Size::L; break;
      case 'w': ++f; s.size = Size::w; break;
      case 'z': ++f; s.size = Size::z; break;
      case 'j': ++f; s.size = Size::j; break;
      case 't': ++f; s.size = Size::t; break;
      case 'I':
        ++f;
        if (f[0] == '6' && f[1] == '4') {
          f += 2;
          s.size = Size::i64;
        } else if (f[0] == '3' && f[1] == '2') {
          f += 2;
          s.size = Size::i32;
        } else {
          s.size = Size::iptr;
        }
        break;
      default: break;
    }
    // A format that ends inside a conversion stops here, before f steps past the terminator. Units
    // above 0x7F must be refused before the cast to char, which could otherwise turn a wide unit
    // such as 0x0164 into 'd'.
    if (*f == 0 || (unsigned)*f > 0x7F)
      return false;
    s.conv = char(*f++);
    return true;
  }

  bool convert(const Conversion& s) {
    switch (s.conv) {
      case '%': out_.put(C('%')); return true;
      case 'd':
      case 'i': return signed_int(s);
      case 'u':
      case 'x':
      case 'X':
      case 'o': return unsigned_int(s);
      case 'p': return pointer(s);
      case 'c':
      case 'C': return character(s);
      case 's':
      case 'S': return string(s);
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': return floating(s);
      default: return false;  // includes %n, refused
    }
  }

  // The argument of a wide (true) or narrow text conversion.
  static bool wide_arg(const Conversion& s) {
    // An explicit prefix settles the width. Without one, lower case means the format's own width
    // and upper case the other, so "%S" reads char16_t text in a char format and char text in a
    // char16_t format.
    if (s.size == Size::h || s.size == Size::hh)
      return false;
    if (s.size == Size::l || s.size == Size::w)
      return true;
    bool lower = s.conv == 'c' || s.conv == 's';
    bool format_wide = std::is_same_v<C, char16_t>;
    return lower ? format_wide : !format_wide;
  }

  bool signed_int(const Conversion& s) {
    long long v;
    switch (s.size) {
      case Size::none: v = va_arg(args_, int); break;
      // Types narrower than int arrive promoted to int, so they are fetched as int and cut down
      // afterwards: 300 under hh becomes 44.
      case Size::hh: v = static_cast<signed char>(va_arg(args_, int)); break;
      case Size::h: v = static_cast<short>(va_arg(args_, int)); break;
      case Size::l: v = va_arg(args_, long); break;
      case Size::ll:
      case Size::i64: v = va_arg(args_, long long); break;
      case Size::i32: v = va_arg(args_, int32_t); break;
      case Size::iptr:
      case Size::t:
      case Size::z: v = va_arg(args_, ptrdiff_t); break;
      case Size::j: v = va_arg(args_, intmax_t); break;
      default: return false;
    }
    // Negating in unsigned arithmetic also gives the right magnitude for the smallest long long,
    // whose signed negation would overflow.
    unsigned long long mag = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
    char sign = v < 0 ? '-' : s.plus ? '+' : s.space ? ' ' : 0;
    integer(s, mag, 10, false, sign);
    return true;
  }

  bool unsigned_int(const Conversion& s) {
    unsigned long long v;
    switch (s.size) {
      case Size::none: v = va_arg(args_, unsigned); break;
      case Size::hh: v = static_cast<unsigned char>(va_arg(args_, unsigned)); break;
      case Size::h: v = static_cast<unsigned short>(va_arg(args_, unsigned)); break;
      case Size::l: v = va_arg(args_, unsigned long); break;
      case Size::ll:
      case Size::i64: v = va_arg(args_, unsigned long long); break;
      case Size::i32: v = va_arg(args_, uint32_t); break;
      case Size::iptr:
      case Size::t:
      case Size::z: v = va_arg(args_, size_t); break;
      case Size::j: v = va_arg(args_, uintmax_t); break;
      default: return false;
    }
    unsigned base = s.conv == 'o' ? 8 : s.conv == 'u' ? 10 : 16;
    integer(s, v, base, s.conv == 'X', 0);
    return true;
  }

  bool pointer(const Conversion& s) {
    if (s.size != Size::none)
      return false;
    auto v = reinterpret_cast<uintptr_t>(va_arg(args_, void*));
    Conversion p;
    p.left = s.left;
    p.width = s.width;
    // Pads to the full width of a pointer, in upper case and without a prefix: with 8-byte
    // pointers 0x1234 prints as 0000000000001234. Only left and width carry over from the parsed
    // conversion.
    p.precision = int(2 * sizeof(void*));
    integer(p, v, 16, true, 0);
    return true;
  }

  void integer(const Conversion& s, unsigned long long v, unsigned base, bool upper, char sign) {
    // The longest case is a 64-bit value in octal, 22 digits.
    char digits[24];
    int n = 0;
    if (base == 10) {  // a constant divisor compiles to multiplications
      while (v) {
        digits[n++] = char('0' + v % 10);
        v /= 10;
      }
    } else {
      const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
      unsigned shift = base == 16 ? 4 : 3;
      while (v) {
        digits[n++] = set[v & (base - 1)];
        v >>= shift;
      }
    }
    // digits holds the magnitude reversed; an explicit precision of 0 prints no digit for 0.
    size_t zeros = 0;
    // The default precision of 1 is what prints the value 0: the loops above leave n at 0 for it,
    // and its digit comes from zeros.
    int precision = s.precision < 0 ? 1 : s.precision;
    if (size_t(precision) > size_t(n))
      zeros = size_t(precision) - size_t(n);
    const char* prefix = "";
    if (s.alt && base == 16 && n > 0)
      prefix = upper ? "0X" : "0x";
    if (s.alt && base == 8 && zeros == 0)
      zeros = 1;  // octal alternate form starts with a 0, also for 0 at precision 0
    size_t prefix_len = std::strlen(prefix) + (sign ? 1 : 0);
    size_t body = prefix_len + zeros + size_t(n);
    size_t pad = size_t(s.width) > body ? size_t(s.width) - body : 0;
    // Padding zeros go between the sign or prefix and the digits; left justification or an
    // explicit precision turns them off. "%08d" of -42 has body 3 and pad 5 and gives "-0000042".
    // "%6.4d" of 42 has zeros 2 and pad 2 and gives two blanks and "0042".
    bool zero_pad = s.zero && !s.left && s.precision < 0;
    if (!s.left && !zero_pad)
      out_.fill(C(' '), pad);
    if (sign)
      out_.put(C(sign));
    for (const char* p = prefix; *p; ++p)
      out_.put(C(*p));
    if (zero_pad)
      out_.fill(C('0'), pad);
    out_.fill(C('0'), zeros);
    C forward[24];
    for (int i = 0; i < n; ++i)
      forward[i] = C(digits[n - 1 - i]);
    out_.put(forward, size_t(n));
    if (s.left)
      out_.fill(C(' '), pad);
  }

  // Width counts output units, not characters: a two-byte UTF-8 character uses up 2 of it. Text is
  // padded with blanks even under the 0 flag.
  void pad_before(const Conversion& s, size_t len) {
    if (!s.left && size_t(s.width) > len)
      out_.fill(C(' '), size_t(s.width) - len);
  }
  void pad_after(const Conversion& s, size_t len) {
    if (s.left && size_t(s.width) > len)
      out_.fill(C(' '), size_t(s.width) - len);
  }

  bool character(const Conversion& s) {
    if (s.size != Size::none && s.size != Size::h && s.size != Size::l && s.size != Size::w)
      return false;
    int arg = va_arg(args_, int);
    C units[4];
    size_t n;
    if (wide_arg(s)) {
      char16_t u = char16_t(arg);
      if constexpr (std::is_same_v<C, char16_t>) {
        units[0] = u;
        n = 1;
      } else {
        char32_t cp;
        utf::decode_utf16(&u, 1, cp);
        n = utf::encode_utf8(cp, units);
      }
    } else {
      char b = char(arg);
      if constexpr (std::is_same_v<C, char>) {
        units[0] = b;
        n = 1;
      } else {
        // A lone byte of 0x80 or more is not a complete UTF-8 character, so it has no char16_t
        // value of its own.
        units[0] = static_cast<unsigned char>(b) < 0x80 ? char16_t(b) : char16_t(utf::replacement);
        n = 1;
      }
    }
    pad_before(s, n);
    out_.put(units, n);
    pad_after(s, n);
    return true;
  }

  bool string(const Conversion& s) {
    if (s.size != Size::none && s.size != Size::h && s.size != Size::l && s.size != Size::w)
      return false;
    size_t limit = s.precision < 0 ? SIZE_MAX : size_t(s.precision);
    if (wide_arg(s))
      text(s, va_arg(args_, const char16_t*), limit);
    else
      text(s, va_arg(args_, const char*), limit);
    return true;
  }

  // Text of the format's own width: the precision limits the units read.
  void text(const Conversion& s, const C* p, size_t limit) {
    static const C null_text[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!p)
      p = null_text;
    size_t n = 0;
    // The limit is tested first, so a text with a precision needs no terminator within it: "%.3s"
    // reads at most 3 units.
    while (n < limit && p[n])
      ++n;
    pad_before(s, n);
    out_.put(p, n);
    pad_after(s, n);
  }

  // Text of the other width: converted, the precision limits the units
  // written, and no character is split.
  void text(const Conversion& s, const Y* p, size_t limit) {
    if (!p) {
      static const Y null_text[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
      p = null_text;
    }
    // A first pass measures, because right-justified text needs its padding written before it. The
    // loop below must take the same steps under the same limit, so that done ends at n. In a char
    // format with precision 4, "é€x" gives 2 units: é takes 2, € would make 5, and the loop stops
    // there without trying x.
    size_t n = converted_length(p, limit);
    pad_before(s, n);
    size_t done = 0;
    C units[4];
    while (*p) {
      size_t k = step(p, units);
      if (done + k > limit)
        break;
      out_.put(units, k);
      done += k;
    }
    pad_after(s, n);
  }

  size_t converted_length(const Y* p, size_t limit) {
    size_t n = 0;
    C units[4];
    while (*p) {
      size_t k = step(p, units);
      if (n + k > limit)
        break;
      n += k;
    }
    return n;
  }

  // Converts one character of the other width, advancing p.
  static size_t step(const Y*& p, C* units) {
    char32_t cp;
    if constexpr (std::is_same_v<Y, char>) {
      p += utf::decode_utf8(p, SIZE_MAX, cp);
      return utf::encode_utf16(cp, units);
    } else {
      // The second unit is offered to the decoder only if it is not the terminator, so a high
      // surrogate at the end of the text is not paired with the zero.
      p += utf::decode_utf16(p, p[1] ? 2 : 1, cp);
      return utf::encode_utf8(cp, units);
    }
  }

  bool floating(const Conversion& s) {
    if (s.size != Size::none && s.size != Size::l && s.size != Size::L)
      return false;
    char fmt[16];
    int k = 0;
    fmt[k++] = '%';
    if (s.left) fmt[k++] = '-';
    if (s.plus) fmt[k++] = '+';
    if (s.space) fmt[k++] = ' ';
    if (s.alt) fmt[k++] = '#';
    if (s.zero) fmt[k++] = '0';
    // Width and precision travel as '*' arguments, which keeps fmt within 12 characters,
    // terminator included. A precision of -1 reaches snprintf unchanged and counts as omitted
    // there.
    fmt[k++] = '*';
    fmt[k++] = '.';
    fmt[k++] = '*';
    if (s.size == Size::L)
      fmt[k++] = 'L';
    fmt[k++] = s.conv;
    fmt[k] = 0;
    long double lv = 0;
    double dv = 0;
    if (s.size == Size::L)
      lv = va_arg(args_, long double);
    else
      dv = va_arg(args_, double);
    // fast_floating writes nothing when it returns false, so the snprintf path can start afresh
    // from the same dv. to_chars has no counterpart to the '#' flag, so alt skips it.
    if (s.size != Size::L && !s.alt && fast_floating(s, dv))
      return true;
    // A text that cannot fit in INT_MAX units fails here rather than after
    // the C library has spent minutes and gigabytes producing it: "%f", "%e",
    // "%a" and "%#g" of a finite value write at least the precision's digits.
    bool finite = s.size == Size::L ? std::isfinite(lv) : std::isfinite(dv);
    bool general = s.conv == 'g' || s.conv == 'G';
    size_t least = size_t(s.width);
    if (finite && (!general || s.alt) && s.precision > 0) {
      size_t digits = size_t(s.precision) + (general ? 1 : 2);  // "d." or "0." around them
      if (digits > least)
        least = digits;
    }
    if (out_.length() + least > size_t(INT_MAX))
      return false;
    locale_.enter();
    char local[128];
    int n;
    auto print = [&](char* buf, size_t cap) {
      return s.size == Size::L ? std::snprintf(buf, cap, fmt, s.width, s.precision, lv)
                               : std::snprintf(buf, cap, fmt, s.width, s.precision, dv);
    };
    n = print(local, sizeof local);
    if (n < 0)
      return false;
    const char* text = local;
    std::unique_ptr<char[]> big;
    // n leaves out the terminator, so 127 characters still fit in local, while 128 need the heap
    // and a second print.
    if (size_t(n) >= sizeof local) {
      big.reset(new char[size_t(n) + 1]);
      print(big.get(), size_t(n) + 1);
      text = big.get();
    }
    if constexpr (std::is_same_v<C, char>) {
      out_.put(text, size_t(n));
    } else {
      for (int i = 0; i < n; ++i)
        out_.put(C(static_cast<unsigned char>(text[i])));
    }
    return true;
  }

  // The common conversions through std::to_chars, which is exact, locale
  // free and faster than the C library; false leaves the rest to snprintf.
  bool fast_floating(const Conversion& s, double v) {
    std::chars_format form;
    switch (s.conv) {
      case 'f':
      case 'F': form = std::chars_format::fixed; break;
      case 'e':
      case 'E': form = std::chars_format::scientific; break;
      case 'g':
      case 'G': form = std::chars_format::general; break;
      default: return false;
    }
    // Infinities and NaN are not to be padded with zeros, and "%F" spells them in upper case;
    // snprintf handles both.
    if (!std::isfinite(v))
      return false;
    char digits[128];
    // A missing precision means 6, as in printf. A result over 128 characters, such as "%f" of
    // 1e200 with its 201 digits before the point, ends in an error and goes to snprintf.
    auto r = std::to_chars(digits, digits + sizeof digits, v, form, s.precision < 0 ? 6 : s.precision);
    if (r.ec != std::errc())
      return false;
    const char* p = digits;
    char sign = 0;
    if (*p == '-') {
      sign = '-';
      ++p;
    } else if (s.plus) {
      sign = '+';
    } else if (s.space) {
      sign = ' ';
    }
    size_t n = size_t(r.ptr - p);
    size_t body = n + (sign ? 1 : 0);
    size_t pad = size_t(s.width) > body ? size_t(s.width) - body : 0;
    // Unlike for integers, a precision does not switch off zero padding: "%08.2f" of -3.14159 has
    // body 5 and pad 3 and gives "-0003.14".
    bool zero_pad = s.zero && !s.left;
    if (!s.left && !zero_pad)
      out_.fill(C(' '), pad);
    if (sign)
      out_.put(C(sign));
    if (zero_pad)
      out_.fill(C('0'), pad);
    // to_chars writes the exponent letter in lower case. 'F' needs no change, as finite fixed text
    // has no letters.
    bool upper = s.conv == 'E' || s.conv == 'G';
    for (size_t i = 0; i < n; ++i)
      out_.put(C(upper && p[i] == 'e' ? 'E' : p[i]));
    if (s.left)
      out_.fill(C(' '), pad);
    return true;
  }

  Sink<C> out_;
  va_list args_;
  // Destroyed with the formatter, so the thread gets its old locale back on failed formats too.
  CLocaleScope locale_;
};

template <typename C>
int format_impl(C* buf, size_t capacity, const C* format, va_list args) {
  // A null buffer turns the call into a measurement: nothing is stored and the needed length comes
  // back.
  if (!buf)
    capacity = 0;
  if (!format) {
    if (capacity)
      buf[0] = 0;
    return -1;
  }
  Formatter<C> f(buf, capacity, args);
  return f.run(format);
}

}  // namespace

int vformat_to(char16_t* buf, size_t capacity, const char16_t* format, va_list args) {
  return format_impl(buf, capacity, format, args);
}

int vformat_to(char* buf, size_t capacity, const char* format, va_list args) {
  return format_impl(buf, capacity, format, args);
}

int format_to(char16_t* buf, size_t capacity, const char16_t* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vformat_to(buf, capacity, format, args);
  va_end(args);
  return n;
}

int format_to(char* buf, size_t capacity, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = vformat_to(buf, capacity, format, args);
  va_end(args);
  return n;
}

}  // namespace Kelo
