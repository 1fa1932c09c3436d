"""Draws the plan the README's examples use: two squares that overlap, corners (0, 0) to (10, 10) and
(5, 5) to (15, 15), and the layer Walls, saved to the file named.

    gxhost script examples/plan.py plan.gxd
"""

import sys

import gxcom

app = gxcom.CreateObject("ZEMOGX.Application")
d = app.Drawings.Add()
d.Layers.Add("Walls")
d.Graphics.AddLineRectangle(0, 0, 0, 10, 10, 0)
d.Graphics.AddLineRectangle(5, 5, 0, 15, 15, 0)
d.SaveAs(sys.argv[1])
