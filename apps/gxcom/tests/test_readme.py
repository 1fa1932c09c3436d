"""The README's scripting snippets run as printed, one after the other as one script, through
`gxhost script`, in a folder holding the files they name (plan.stl and part.stl, also served over http),
and what their comments say holds."""

import functools
import http.server
import os
import re
import shutil
import subprocess
import threading

from conftest import GXHOST, host_env


def readme_snippets():
    text = open(os.path.join(os.environ["GX_SOURCE_DIR"], "README.md"), encoding="utf-8").read()
    scripting = text[text.index("\n## Scripting\n"):text.index("\n## Translators\n")]
    return re.findall(r"```python\n(.*?)```", scripting, re.S)


def test_the_readme_snippets_run_as_printed(tmp_path):
    snippets = readme_snippets()
    assert len(snippets) > 5 and snippets[0].startswith("import gxcom")
    pyramid = os.path.join(os.environ["GX_SOURCE_DIR"], "modules", "stl", "tests", "data", "pyramid.stl")
    for name in ("plan.stl", "part.stl"):
        shutil.copyfile(pyramid, tmp_path / name)
    served = tmp_path / "served"
    served.mkdir()
    shutil.copyfile(pyramid, served / "part.stl")
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=str(served))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        # The snippets as printed; only the download's address names the port the test's server has.
        script = "\n".join(snippets).replace("127.0.0.1:8000", "127.0.0.1:%d" % server.server_address[1])
        # What the comments say, checked after the snippets.
        script += "\n".join([
            "",
            "print('checks', repr(ins.Attributes('PART').Value), c.Properties('PenColor').Value == 0xFF0000)",
            "import os; print('files', sorted(f for f in os.listdir('.') if f.split('.')[-1] in ('bmp', 'wmf', 'igs', 'txt')))",
        ])
        (tmp_path / "readme.py").write_text(script)
        home = tmp_path / "home"
        home.mkdir()
        run = subprocess.run([GXHOST, "script", "readme.py"], cwd=tmp_path, env=host_env(home), capture_output=True,
                             text=True, timeout=600)
    finally:
        server.shutdown()
    assert run.returncode == 0, run.stdout + run.stderr
    lines = [line for line in run.stdout.splitlines() if not line.startswith("registered the modules of ")]
    assert lines[1] == "0"                                                       # no tie method
    assert lines[2] == "0x8002000b Element requested was not found in collection."
    assert lines[-2] == "checks '42' True"
    assert lines[-1] == "files ['bars.txt', 'part.igs', 'plan.bmp', 'plan.wmf']"
