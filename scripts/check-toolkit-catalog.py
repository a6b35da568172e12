#!/usr/bin/env python3
"""Checks the program's own catalog of the toolkit's base library the way
the program uses it: in Japanese, with the library's catalog bound first
and then the program's folder, a file size reads in Japanese units, and a
text the system's catalog translates still reads translated.

Usage: check-toolkit-catalog.py CATALOG_FOLDER   (it holds ja/LC_MESSAGES/glib20.mo)
"""
import ctypes
import locale
import os
import sys


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    os.environ["LANGUAGE"] = "ja"
    locale.setlocale(locale.LC_ALL, "C.UTF-8")
    glib = ctypes.CDLL("libglib-2.0.so.0")
    libc = ctypes.CDLL(None)
    glib.glib_gettext.restype = ctypes.c_char_p
    glib.glib_gettext.argtypes = [ctypes.c_char_p]
    glib.g_format_size.restype = ctypes.c_char_p
    glib.g_format_size.argtypes = [ctypes.c_uint64]
    libc.bindtextdomain.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
    glib.glib_gettext(b"")
    libc.bindtextdomain(b"glib20", argv[1].encode())
    faults = []
    size = glib.g_format_size(212).decode()
    if size != "212 バイト":
        faults.append(f"a size of 212 bytes reads \"{size}\"")
    # A text the system's catalog translates ("Unnamed").
    if glib.glib_gettext(b"Unnamed").decode() == "Unnamed" and \
            os.path.exists("/usr/share/locale/ja/LC_MESSAGES/glib20.mo"):
        faults.append("the system catalog's texts went missing")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
