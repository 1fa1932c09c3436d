"""Calls per second of the Application's Parent, Path, GetProfileInt and SnapModes from a script through gxcom (the binding's
folder on PYTHONPATH, GxAutomation registered in GX_HOME)."""

import time

import gxcom


def rate(fn, seconds=1.0):
    n, start = 0, time.perf_counter()
    while time.perf_counter() - start < seconds:
        for _ in range(1000):
            fn()
        n += 1000
    return n / (time.perf_counter() - start)


app = gxcom.CreateObject("ZEMOGX.Application")
for name in ("Parent", "Path", "SnapModes"):
    print("%-14s %10.0f calls/s" % (name, rate(lambda: getattr(app, name))))
app.PutProfileInt("Bench", "Count", 42)
print("%-14s %10.0f calls/s" % ("GetProfileInt", rate(lambda: app.GetProfileInt("Bench", "Count", 0))))
