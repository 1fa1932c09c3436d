#!/usr/bin/env python3
"""Reads the publisher's profile with Python's configparser (no interpolation, keys as written) and
checks the "PUBLISH TO WEB" section: the keys, their values and the folder published into.

Usage: check_profile.py PROFILE FOLDER"""
import configparser
import sys


def main():
    path, folder = sys.argv[1], sys.argv[2]
    parser = configparser.ConfigParser(interpolation=None, strict=False)
    parser.optionxform = str
    with open(path, encoding="latin-1") as f:
        parser.read_file(f)
    section = parser["PUBLISH TO WEB"]
    failures = []

    def expect(ok, what):
        if not ok:
            failures.append(what)

    for key in ("VIEWINBROWSER", "ALLINONEPAGE", "SUMBNAILMODE"):
        expect(section.get(key) in ("0", "1"), f"{key} is a boolean: {section.get(key)!r}")
    expect("THUMBNAILMODE" not in section, "the full-size key is spelled SUMBNAILMODE")
    for key in ("MAINSIZEX", "MAINSIZEY", "CUSTSIZEX", "CUSTSIZEY", "MAXSIZEX", "MAXSIZEY"):
        expect(section.get(key, "").lstrip("-").isdigit(), f"{key} is a number: {section.get(key)!r}")
    for key in ("TEXTCOLOR", "BACKCOLOR"):
        value = section.get(key, "")
        expect(value.isdigit() and 0 <= int(value) <= 0xFFFFFF, f"{key} is a decimal COLORREF: {value!r}")
    expect(section.get("SUMBNAILMODE") == "1", "the full-sized image was asked for")
    expect(section.get("Path1") == folder, f"Path1 is the folder published into: {section.get('Path1')!r}")
    expect(section.get("DWF") == "1", "DWF is offered")
    expect(bool(section.get("DWF_SRV")), "DWF has its viewer")
    expect("JPG_SRV" not in section, "no empty viewer key")
    if failures:
        print("\n".join(failures))
        return 1
    print("profile read:", ", ".join(f"{k}={v}" for k, v in section.items()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
