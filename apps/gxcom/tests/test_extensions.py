"""The extension servers from a script: `gxhost register` installs GxLinks and GxUcsManager, and
`gxhost script` reaches the Application's TieMethods and a Drawing's TieSets and NamedUCSs."""

import textwrap

from conftest import script_lines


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
