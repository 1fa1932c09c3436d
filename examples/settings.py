"""Lists the host's file filters and prints the application properties named on the command line.

    gxhost script examples/settings.py TextSize Layer SnapMode

A property is named by its public name ("TextSize") or the host's own ("$TEXTSIZE"); an unknown name
is reported and makes the exit status 1.
"""

import sys

import gxcom

CAPABILITIES = {0: "import", 1: "export", 2: "import, export"}

app = gxcom.CreateObject("ZEMOGX.Application")

print("Filters:")
for f in app.Filters:
    try:
        capability = CAPABILITIES.get(f.Capability, "?")
    except gxcom.ComError:
        capability = "-"
    print(f"  {f.Extension:<8} {capability:<15} {f.Description}")

status = 0
for name in sys.argv[1:]:
    try:
        p = app.Properties(name)
        print(f"{p.Name} = {p.Value!r}")
    except gxcom.ComError as e:
        print(f"{name}: {e.description}", file=sys.stderr)
        status = 1
sys.exit(status)
