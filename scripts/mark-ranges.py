#!/usr/bin/python3
"""Writes platform/paths/MarkRanges.inc: the ranges of the characters whose
Unicode general category is a mark (Mn, Mc, Me), as the toolkit's character
table (GLib's g_unichar_type) gives them, so that the text rules take a
character for a mark exactly where the toolkit draws it as one.

Run it again (with /usr/bin/python3 and python3-gi) when the toolkit's
character table moves to a newer version of Unicode:
    /usr/bin/python3 scripts/mark-ranges.py > platform/paths/MarkRanges.inc
"""

import sys

import gi

gi.require_version("GLib", "2.0")
from gi.repository import GLib  # noqa: E402

MARKS = {
    GLib.UnicodeType.NON_SPACING_MARK,
    GLib.UnicodeType.SPACING_MARK,
    GLib.UnicodeType.ENCLOSING_MARK,
}


def ranges():
    first = None
    for c in range(0x110000 + 1):
        mark = c <= 0x10FFFF and not 0xD800 <= c <= 0xDFFF and GLib.unichar_type(chr(c)) in MARKS
        if mark and first is None:
            first = c
        elif not mark and first is not None:
            yield first, c - 1
            first = None


def main():
    found = list(ranges())
    version = "%d.%d" % (GLib.MAJOR_VERSION, GLib.MINOR_VERSION)
    out = sys.stdout
    out.write("// Generated from the character table of GLib %s (g_unichar_type) by\n" % version)
    out.write("//     /usr/bin/python3 scripts/mark-ranges.py > platform/paths/MarkRanges.inc\n")
    out.write("// (with python3-gi): the first and last characters of each run of characters\n")
    out.write("// of Unicode general category Mn, Mc or Me, in ascending order. Not to be\n")
    out.write("// edited by hand.\n")
    for i in range(0, len(found), 4):
        row = ", ".join("{0x%04X, 0x%04X}" % r for r in found[i:i + 4])
        out.write(row + ",\n")


if __name__ == "__main__":
    main()
