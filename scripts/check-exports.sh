#!/usr/bin/env bash
# Lists the dynamic symbols a shared library defines and fails when one of
# them is not part of its public interface. Weak instantiations of standard
# library templates are tolerated: the compiler emits them with default
# visibility and they cannot be hidden from here (clang's names of function
# templates start with their return type: "bool std::operator==<...>").
# The sanitizers' own markers (__odr_asan.*) are tolerated too.
#   check-exports.sh LIBRARY REGEX   (REGEX is matched against demangled names)
set -euo pipefail
lib=$1
allowed=$2
bad=$(nm -D --defined-only -C "$lib" | awk '{ t=$2; $1=""; $2=""; sub(/^  /, ""); print t "\t" $0 }' |
  grep -vE $'^[WVuiw]\t([^(]* )?(std::|__gnu_cxx::)' |
  grep -vE $'^[WVuiw]\t(operator |typeinfo|vtable|VTT|guard variable|construction vtable).*' |
  grep -vE $'^[a-zA-Z]\t(__odr_asan|__asan_|__ubsan_|__tsan_|__sanitizer_)' |
  grep -vE $'^[a-zA-Z]\t'"(${allowed})" || true)
if [ -n "$bad" ]; then
  echo "$lib exports names outside its interface:"
  echo "$bad"
  exit 1
fi
echo "$lib: exports ok"
