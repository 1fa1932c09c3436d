"""Lists the host's tools, runs one, gives it a property, and adds a button to the File menu.

    gxhost script examples/tools.py [bars-file]

The command bars are saved to the file named (default "bars.txt").
"""

import sys

import gxcom

app = gxcom.CreateObject("ZEMOGX.Application")
for t in app.Tools:
    print(t.ID, t.CommandName, t.MenuText, t.Enabled)
line = app.Tools.Item("LINE")          # by command name
line.Properties.Add("Spacing", 2.5)
print(line.Properties.Item("Spacing").Value)
line.Activate()
bars = app.CommandBars
menu = bars.Item("menu")               # a bar by name, any case
popup = menu.Controls.Item("File")
btn = popup.Controls.Add(102, 5001)    # a button, captioned "Test"
print(bars.FindControlId(102, Caption="Test"))
bars.Save(sys.argv[1] if len(sys.argv) > 1 else "bars.txt")
