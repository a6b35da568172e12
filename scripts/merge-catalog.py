#!/usr/bin/env python3
"""Writes a gettext catalog (.mo): the messages of a system catalog with
those of a small .po file added where the system's lacks them.

Usage: merge-catalog.py SYSTEM.mo ADDED.po OUT.mo

A missing SYSTEM.mo gives a catalog of the added messages alone. The .po
reader takes what ADDED.po uses: msgctxt, msgid, msgid_plural and msgstr
or msgstr[n], each on one line.
"""
import ast
import os
import struct
import sys


def read_mo(path):
    try:
        data = open(path, "rb").read()
    except FileNotFoundError:
        return {}
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack(order + "4I", data[4:20])
    messages = {}
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[originals + 8 * i:originals + 8 * i + 8])
        key = data[offset:offset + length]
        length, offset = struct.unpack(order + "2I", data[translations + 8 * i:translations + 8 * i + 8])
        messages[key] = data[offset:offset + length]
    return messages


def read_po(path):
    messages = {}
    entry = {}

    def flush():
        if "msgid" not in entry:
            return
        key = entry["msgid"]
        if "msgctxt" in entry:
            key = entry["msgctxt"] + "\x04" + key
        if "msgid_plural" in entry:
            key += "\0" + entry["msgid_plural"]
        forms = [entry[k] for k in sorted(k for k in entry if k.startswith("msgstr"))]
        messages[key.encode()] = "\0".join(forms).encode()
        entry.clear()

    for line in open(path, encoding="utf-8"):
        line = line.strip()
        if not line:
            flush()
        elif not line.startswith("#"):
            word, text = line.split(" ", 1)
            entry[word] = ast.literal_eval(text)
    flush()
    return messages


def write_mo(path, messages):
    # Sorted by the message (context and singular form), as the reader's
    # binary search wants them; no hash table.
    keys = sorted(messages, key=lambda k: k.split(b"\0")[0])
    head = 7 * 4
    originals = head
    translations = originals + 8 * len(keys)
    offset = translations + 8 * len(keys)
    table, strings = [], b""
    for source in (keys, [messages[k] for k in keys]):
        for text in source:
            table.append((len(text), offset + len(strings)))
            strings += text + b"\0"
    out = struct.pack("<7I", 0x950412DE, 0, len(keys), originals, translations, 0, 0)
    out += b"".join(struct.pack("<2I", n, o) for n, o in table) + strings
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path + ".tmp", "wb") as f:
        f.write(out)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) != 4:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    messages = read_mo(argv[1])
    if b"" not in messages:
        messages[b""] = b"Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=1; plural=0;\n"
    for key, text in read_po(argv[2]).items():
        messages.setdefault(key, text)
    write_mo(argv[3], messages)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
