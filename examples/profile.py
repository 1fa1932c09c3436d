"""Prints a value of the application's profile, or sets it first when a value is given.

    gxhost script examples/profile.py Script LastRun            # prints the value ("" when unset)
    gxhost script examples/profile.py Script LastRun today      # sets it, then prints it
    gxhost script examples/profile.py --int Script Count 3      # as a number

The profile file is the application's (its ProfileName, printed first).
"""

import sys

import gxcom

args = sys.argv[1:]
as_int = bool(args) and args[0] == "--int"
if as_int:
    args = args[1:]
if len(args) not in (2, 3):
    print(__doc__.strip(), file=sys.stderr)
    sys.exit(2)

app = gxcom.CreateObject("ZEMOGX.Application")
section, name = args[0], args[1]
print(f"Profile: {app.ProfileName}")
if len(args) == 3:
    if as_int:
        app.PutProfileInt(section, name, int(args[2]))
    else:
        app.PutProfileString(section, name, args[2])
value = app.GetProfileInt(section, name, 0) if as_int else app.GetProfileString(section, name, "")
print(f"[{section}] {name} = {value!r}")
