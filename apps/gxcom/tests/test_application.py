"""The first script's road end to end: the Application by ProgID, its version values, the errors a
script sees, and `gxhost script`."""

import os
import re
import subprocess
import textwrap

import pytest

import gxcom
from conftest import GXHOST, host_env


def version_resource():
    rc = os.path.join(os.environ["GX_SOURCE_DIR"], "modules", "gxautomation", "res", "gxautomation.rc")
    text = open(rc, encoding="latin-1").read()
    product = re.search(r'VALUE "ProductName", "([^"]*)"', text).group(1)
    file_version = re.search(r'VALUE "FileVersion", "([^"]*)"', text).group(1)
    return product, file_version


@pytest.mark.parametrize("progid", ["ZEMOGX.Application", "ZEMOGX.Application.4"])
def test_progids_give_the_version_resource(registered_home, progid):
    product, file_version = version_resource()
    app = gxcom.CreateObject(progid)
    assert app.Name == product
    assert app.Version == file_version.rsplit(".", 1)[0]
    assert app.Build == file_version.rsplit(".", 1)[1]
    assert app.Path == os.environ["GX_MODULE_DIR"].rstrip("/")
    assert app.Parent.Name == product


def test_errors_a_script_sees(registered_home):
    with pytest.raises(gxcom.ComError) as unknown:
        gxcom.CreateObject("ZEMOGX.NoSuchClass")
    assert unknown.value.hresult == 0x800401F3  # CO_E_CLASSSTRING
    assert unknown.value.scode == 0x800401F3 - (1 << 32)
    app = gxcom.CreateObject("ZEMOGX.Application")
    with pytest.raises(gxcom.ComError) as missing:
        app.Renders  # no extension server installed
    assert missing.value.hresult == 0x80040154  # REGDB_E_CLASSNOTREG
    with pytest.raises(gxcom.ComError) as none:
        app.Selection  # the active drawing's
    assert (none.value.hresult, none.value.description) == (0x80040007, "No active drawing found.")
    with pytest.raises(gxcom.ComError) as unbuilt:
        app.ActivePrinter
    assert unbuilt.value.hresult == 0x80004001
    assert unbuilt.value.description == "Method not implemented."
    with pytest.raises(AttributeError):
        app.NoSuchMember


def test_gxhost_script_registers_first_and_passes_arguments_and_exit_code(tmp_path):
    script = tmp_path / "hello.py"
    script.write_text(textwrap.dedent("""\
        import sys
        import gxcom
        app = gxcom.CreateObject("ZEMOGX.Application")
        print(app.Name, "|".join(sys.argv[1:]))
        sys.exit(int(sys.argv[1]))
        """))
    home = tmp_path / "home"
    home.mkdir()
    first = subprocess.run([GXHOST, "script", str(script), "3", "--flag", "two words"], env=host_env(home),
                           capture_output=True, text=True)
    assert first.returncode == 3, first.stderr
    lines = first.stdout.splitlines()
    assert lines[0].startswith("registered the modules of ")
    assert lines[1] == "Korvan SDK 3|--flag|two words"
    again = subprocess.run([GXHOST, "script", str(script), "0"], env=host_env(home), capture_output=True, text=True)
    assert again.returncode == 0, again.stderr
    assert again.stdout.splitlines() == ["Korvan SDK 0"]
    missing = subprocess.run([GXHOST, "script", str(tmp_path / "none.py")], env=host_env(home),
                             capture_output=True, text=True)
    assert missing.returncode == 2
