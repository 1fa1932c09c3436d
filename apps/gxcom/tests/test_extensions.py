"""The extension servers from a script: `gxhost register` installs GxLinks and GxUcsManager, and
`gxhost script` reaches the Application's TieMethods and a Drawing's TieSets and NamedUCSs."""

import subprocess
import textwrap

from conftest import GXHOST, host_env


def test_script_reaches_the_three_collections(tmp_path):
    script = tmp_path / "ucs.py"
    script.write_text(textwrap.dedent("""\
        import math
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        d = app.Drawings.Add()
        m = gxcom.CreateObject("ZEMOGX.Matrix")
        m.Rotate(0, 0, 1, math.pi / 2)
        d.NamedUCSs.Add("Front", m)
        d.NamedUCSs("Front").Activate()
        print([u.Name for u in d.NamedUCSs], d.NamedUCSs("Front").Matrix.IsEqual(m))
        print(app.TieMethods.Count, d.TieSets.Count)
        try:
            d.NamedUCSs.Add("Front")
        except gxcom.ComError as e:
            print(hex(e.hresult & 0xFFFFFFFF))
        """))
    home = tmp_path / "home"
    home.mkdir()
    run = subprocess.run([GXHOST, "script", str(script)], env=host_env(home), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    lines = run.stdout.splitlines()
    assert any(line.startswith("registered ") for line in lines)
    assert lines[-3:] == ["['Front'] True", "0 0", "0x80004005"]
