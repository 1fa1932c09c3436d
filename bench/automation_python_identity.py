"""A set and a dict of 100,000 graphics from a script through gxcom: proxies hash and compare by COM
identity (the binding's folder on PYTHONPATH, GxAutomation registered in GX_HOME)."""

import time

import gxcom

COUNT = 100_000

app = gxcom.CreateObject("ZEMOGX.Application")
d = app.Drawings.Add()
# One polyline a point pair: the drawing's graphics made in one call.
coords = [float(i % 997) for i in range(COUNT * 6)]
d.Graphics.AddPolylines(COUNT, coords, False)

start = time.perf_counter()
graphics = list(d.Graphics)
listed = time.perf_counter() - start
assert len(graphics) == COUNT

start = time.perf_counter()
unique = set(graphics)
built = time.perf_counter() - start
assert len(unique) == COUNT

again = list(d.Graphics)  # other proxies of the same graphics
start = time.perf_counter()
found = sum(1 for g in again if g in unique)
looked = time.perf_counter() - start
assert found == COUNT

start = time.perf_counter()
names = {g: i for i, g in enumerate(graphics)}
mapped = time.perf_counter() - start
assert len(names) == COUNT

print("%d graphics listed through _NewEnum  %7.3f s" % (COUNT, listed))
print("set of them                           %7.3f s" % built)
print("each of other proxies found in it     %7.3f s" % looked)
print("dict of them                          %7.3f s" % mapped)
