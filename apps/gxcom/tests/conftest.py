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


def register(home, *modules):
    subprocess.run([GXHOST, "register", *modules], env=host_env(home), check=True, capture_output=True)


@pytest.fixture(scope="module")
def registered_home(tmp_path_factory):
    import gxcom

    home = tmp_path_factory.mktemp("home")
    register(home)
    gxcom.init(home=str(home))
    return home
