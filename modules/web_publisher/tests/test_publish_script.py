"""A script drives the web publisher as users' scripts do: "Bimerra.WebPublish.1" created through the
registry of a fresh home (which `gxhost script` fills first), DoPublish bound by name, and a
publication whose dialog nobody answers (so it is cancelled) answering 0 with nothing written."""

import os
import subprocess

GXHOST = os.environ["GXHOST"]

SCRIPT = """
import gxcom

app = gxcom.CreateObject("ZEMOGX.Application")
drawing = app.Drawings.Add()
publisher = gxcom.CreateObject("Bimerra.WebPublish.1")
print("DoPublish id", publisher._obj._id("DoPublish"))
print("DoPublish id", publisher._obj._id("dopublish"))
print("DoPublish answers", publisher.DoPublish(drawing, False, 0))
try:
    publisher.Publish(drawing)
except AttributeError:
    print("no member Publish")
"""


def run_script(tmp_path, source):
    script = tmp_path / "publish.py"
    script.write_text(source)
    home = tmp_path / "home"
    home.mkdir()
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    env["GX_HOME"] = str(home)
    return subprocess.run([GXHOST, "script", str(script)], env=env, cwd=tmp_path, capture_output=True, text=True)


def test_a_script_creates_the_publisher_and_a_cancelled_dialog_answers_0(tmp_path):
    run = run_script(tmp_path, SCRIPT)
    assert run.returncode == 0, run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
    assert lines == ["DoPublish id 1", "DoPublish id 1", "DoPublish answers 0", "no member Publish"], run.stdout
    # The publish dialog came and, unanswered, was cancelled: nothing was published.
    assert "#129" in run.stderr, run.stderr
    assert sorted(p.name for p in tmp_path.iterdir()) == ["home", "publish.py"]
