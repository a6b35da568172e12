#!/usr/bin/env python3
"""Checks that a language's resource file gives every dialog text of a module.

Usage: check-dialog-texts.py TEMPLATES.dialogs.xml RESOURCES.res.xml [...pairs]
       check-dialog-texts.py --parentheses RESOURCES.res.xml [...]

The dialog templates carry the texts of the program's first language. Every
caption and control text there that is not plain ASCII must be replaced by the
other language's resources, looked up the way the dialog loader does: the
dialog's own element by control name, the standard button's name or the
number, then the "defaults" element. Prints one line per text left
untranslated and exits 1 when there is one.

With --parentheses it checks that the texts of a language use one form of
parentheses, the ASCII one (as the menus' "(&F)" do): one line per text
with a full-width parenthesis.
"""
import sys
import xml.etree.ElementTree as ET

STANDARD_BUTTONS = ["ok", "cancel", "abort", "retry", "ignore", "yes", "no",
                    "close", "help", "tryAgain", "continue"]


def foreign(text):
    return bool(text) and any(ord(ch) > 127 for ch in text)


def control_keys(control):
    number = control.get("id")
    keys = []
    if control.get("name"):
        keys.append(control.get("name"))
    elif number.isdigit() and 1 <= int(number) <= len(STANDARD_BUTTONS):
        keys.append(STANDARD_BUTTONS[int(number) - 1])
    keys.append(number)
    return keys


def captions(element):
    if element is None:
        return {}
    return {c.get("id"): c.get("caption") for c in element.findall("control")
            if c.get("caption") is not None}


def check(templates, resources):
    dialogs = ET.parse(resources).getroot().find("dialogs")
    own = {}
    defaults = {}
    if dialogs is not None:
        own = {d.get("id"): d for d in dialogs.findall("dialog")}
        defaults = captions(dialogs.find("defaults"))
    missing = []
    for dialog in ET.parse(templates).getroot().iter("dialog"):
        name = dialog.get("name") or dialog.get("id")
        entry = own.get(name)
        if foreign(dialog.get("caption")) and (entry is None or entry.get("caption") is None):
            missing.append(f"{resources}: dialog {name}: caption \"{dialog.get('caption')}\" is not translated")
        given = captions(entry)
        for control in dialog.iter("control"):
            if not foreign(control.get("text")):
                continue
            keys = control_keys(control)
            if not any(k in given or k in defaults for k in keys):
                missing.append(f"{resources}: dialog {name}: control {keys[0]} \"{control.get('text')}\" is not translated")
    return missing


FULL_WIDTH_PARENTHESES = "\uff08\uff09"


def full_width_parentheses(resources):
    found = []
    for element in ET.parse(resources).getroot().iter():
        texts = [element.text or ""] + [v for k, v in element.attrib.items() if k != "id"]
        for text in texts:
            if any(ch in FULL_WIDTH_PARENTHESES for ch in text):
                found.append(f"{resources}: {element.get('id') or element.tag}: \"{text}\" has full-width parentheses")
    return found


def main(argv):
    if len(argv) >= 3 and argv[1] == "--parentheses":
        found = [line for resources in argv[2:] for line in full_width_parentheses(resources)]
        for line in found:
            print(line)
        return 1 if found else 0
    if len(argv) < 3 or len(argv) % 2 == 0:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    missing = []
    for templates, resources in zip(argv[1::2], argv[2::2]):
        missing += check(templates, resources)
    for line in missing:
        print(line)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
