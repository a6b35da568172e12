#!/usr/bin/env bash
# Lists the dynamic symbols a shared library defines and fails when one of
# them is not part of its public interface.
#
# Weak instantiations of outside libraries' templates (the standard
# library's, the toolkit's wx... class templates) are tolerated. A compiler
# gives an implicit instantiation the visibility of its template arguments,
# so such a template instantiated on an exported type (the toolkit's window
# classes, a type of our interface) has default visibility whatever the
# build's visibility settings, and no visibility of the code that uses it
# hides it; GCC and clang differ only in which of them they inline
# (std::construct_at, the toolkit's navigation methods). They are weak copies
# of code the library does not own: the dynamic linker keeps one. They are
# told by their mangled names, which start with the template's scope; a
# demangled function template starts with its return type, which may be any
# expression (decltype(...)).
# Weak type information and virtual tables, and the sanitizers' own markers
# (__odr_asan.*), are tolerated too.
#   check-exports.sh LIBRARY REGEX   (REGEX is matched against demangled names)
set -euo pipefail
lib=$1
allowed=$2
symbols=$(nm -D --defined-only "$lib" | awk '
  NF != 3 { next }
  $2 ~ /^[WVuiw]$/ {
    m = $3
    if (sub(/^_Z(T[hv][n0-9_]+)?Z?(N[rVKRO]*)?/, "", m)) {  # thunks, local statics: their scope
      if (m ~ /^(S[tabsiod]|9__gnu_cxx)/) next  # std:: and its abbreviations (Sa: std::allocator...)
      if (match(m, /^[0-9]+/)) {
        name = substr(m, RLENGTH + 1, substr(m, 1, RLENGTH) + 0)
        if (name ~ /^wx/ && substr(m, RLENGTH + 1 + length(name), 1) == "I") next
      }
    }
  }
  { print $2 "\t" $3 }')
[ -n "$symbols" ] || { echo "$lib: exports ok"; exit 0; }
bad=$(paste <(cut -f1 <<<"$symbols") <(cut -f2 <<<"$symbols" | c++filt) |
  grep -vE $'^[WVuiw]\t(operator |typeinfo|vtable|VTT|guard variable|construction vtable).*' |
  grep -vE $'^[a-zA-Z]\t(__odr_asan|__asan_|__ubsan_|__tsan_|__sanitizer_)' |
  grep -vE $'^[a-zA-Z]\t'"(${allowed})" || true)
if [ -n "$bad" ]; then
  echo "$lib exports names outside its interface:"
  echo "$bad"
  exit 1
fi
echo "$lib: exports ok"
