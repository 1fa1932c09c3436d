"""The extension servers from a script: `gxhost register` installs GxLinks and GxUcsManager, and
`gxhost script` reaches the Application's TieMethods and a Drawing's TieSets and NamedUCSs; with a
tie-method server installed, a script makes, changes and deletes ties."""

import os
import subprocess
import textwrap

from conftest import GXHOST, host_env, register, script_lines


def test_script_reaches_the_three_collections(tmp_path):
    lines = script_lines(tmp_path, textwrap.dedent("""\
        import math
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        m = gxcom.CreateObject("ZEMOGX.Matrix")
        m.Rotate(0, 0, 1, math.pi / 2)
        d.NamedUCSs.Add("Front", m)
        d.NamedUCSs("Front").Activate()
        print([u.Name for u in d.NamedUCSs], d.NamedUCSs("Front").Matrix.IsEqual(m), d.UCS.IsEqual(m))
        print(app.TieMethods.Count, d.TieSets.Count)
        try:
            d.NamedUCSs.Add("Front")
        except gxcom.ComError as e:
            print(hex(e.hresult & 0xFFFFFFFF))
        g1, g2 = d.Graphics.Add(11), d.Graphics.Add(11)
        try:
            d.TieSets.Add("NoSuchMethod", g1, g2, 0, 0)
        except gxcom.ComError as e:
            print(hex(e.hresult & 0xFFFFFFFF), e.description)
        print(d.TieSets.Count)
        """))
    assert lines[-5:] == ["['Front'] True True", "0 0", "0x80004005",
                          "0x80040007 TieMethod cannot add such tie.", "0"]


def test_a_tie_made_updated_and_deleted_through_gxhost_script(tmp_path):
    # No tie method comes with the system: a server of the tests' own, installed into the home as an
    # installer would (its registration enters its method among the host's installed tie methods).
    server = os.environ["GXTIE_TEST_SERVER"]
    home = tmp_path / "home"
    home.mkdir()
    register(home)
    register(home, server)
    script = tmp_path / "ties.py"
    script.write_text(textwrap.dedent("""\
        import ctypes
        import sys
        import gxcom
        server = ctypes.CDLL(sys.argv[1])      # the server the host makes, to read what it was asked
        server.TieServerCalls.restype = ctypes.c_char_p
        app = gxcom.CreateObject("ZEMOGX.Application")
        print([(m.Name, m.Description, m.Type) for m in app.TieMethods])
        d = app.Drawings.Add()
        subject = d.Graphics.AddLineSingle(0, 0, 0, 10, 0, 0)
        subordinate = d.Graphics.AddLineSingle(0, 5, 0, 10, 5, 0)
        ties = d.TieSets.Add("TestTies", subject, subordinate, 0, 0)
        print(d.TieSets.Count, ties.Count, ties.Subject.ID == subject.ID, ties.Subordinate.ID == subordinate.ID)
        tie = ties(0)
        print(tie.Name, tie.Priority)
        tie.Priority = 2.5
        tie.Data = [1.0, 2.0]
        ties.AddTie("TestTies", 1.0, [3.0])
        print(ties.Count, [(t.Priority, t.Data) for t in (ties(0), ties(1))])
        print(server.TieServerCalls().decode().split("\\n")[:-1] == [
            "AddTie %d %d" % (subject.ID, subordinate.ID), "DeleteTie %d %d" % (subject.ID, subordinate.ID)])
        ties.Delete()
        print(d.TieSets.Count)
        try:
            tie.Priority
        except gxcom.ComError as e:
            print(hex(e.hresult), e.description)
        """))
    run = subprocess.run([GXHOST, "script", str(script), server], env=host_env(home), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert run.stdout.splitlines() == [
        "[('TestTies', 'Ties for the tests', 3)]",
        "1 1 True True",
        "TestTies 0.0",
        "2 [(2.5, [1.0, 2.0]), (1.0, [3.0])]",
        "True",
        "0",
        "0x80040007 No Tie",
    ]
