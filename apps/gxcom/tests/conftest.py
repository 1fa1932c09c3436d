"""Shared set-up of the gxcom tests: each test file runs in a process of its own (a CTest entry) from a
fresh home that `gxhost register` filled."""

import os
import subprocess

import pytest

GXHOST = os.environ["GXHOST"]


def host_env(home):
    """The environment of a gxhost run: the home, and no preloaded runtime (gxhost carries its own)."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    env["GX_HOME"] = str(home)
    return env


# A loopback file server of the folder given as its argument, run by a Python of its own: it prints its
# port first.
SERVER = """
import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
handler.func.log_message = lambda *args: None
server = http.server.HTTPServer(("127.0.0.1", 0), handler)
print(server.server_address[1], flush=True)
server.serve_forever()
"""


def register(home, *modules):
    subprocess.run([GXHOST, "register", *modules], env=host_env(home), check=True, capture_output=True)


@pytest.fixture(scope="module")
def registered_home(tmp_path_factory):
    import gxcom

    home = tmp_path_factory.mktemp("home")
    register(home)
    gxcom.init(home=str(home))
    return home


def script_lines(tmp_path, source):
    """The output lines of a script run by `gxhost script` from a fresh home (the registration line
    left out); the run must succeed."""
    script = tmp_path / "script.py"
    script.write_text(source)
    home = tmp_path / "home"
    home.mkdir()
    run = subprocess.run([GXHOST, "script", str(script)], env=host_env(home), capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
