"""Every sample file has a row in the samples' README: its source, the commit (or package version)
it was copied at, and a licence text that exists beside it; every row names a file that is there,
of the size it gives."""
import os
import re

import pytest

SAMPLES = os.environ.get("GX_SAMPLES_DIR", os.path.join(os.path.dirname(__file__), ".."))

# Files kept until files of known licence replace them, with the cause; a file here whose row names
# a licence text fails ("known now").
UNKNOWN_LICENCE = {
    "dgn/dgnlib_out.dgn": "its repository states no licence for its data files",
    "dgn/dgnlib_e4.dgn": "its repository states no licence for its data files",
}

COMMIT = re.compile(r"^([0-9a-f]{7,40}|[0-9][0-9A-Za-z.+~-]*)$")


def rows():
    table = {}
    with open(os.path.join(SAMPLES, "README.md"), encoding="utf-8") as f:
        for line in f:
            cells = [c.strip() for c in line.strip().strip("|").split("|")]
            if len(cells) == 5 and "/" in cells[0] and cells[1].isdigit():
                assert cells[0] not in table, "two rows for " + cells[0]
                table[cells[0]] = cells
    return table


def sample_files():
    for folder, _, names in os.walk(SAMPLES):
        if os.path.relpath(folder, SAMPLES).split(os.sep)[0] == "tests":
            continue
        for name in names:
            if name != "README.md" and not name.startswith("LICENSE"):
                yield os.path.relpath(os.path.join(folder, name), SAMPLES).replace(os.sep, "/")


def test_every_file_has_its_source_commit_and_licence():
    table = rows()
    files = sorted(sample_files())
    assert files
    for path in files:
        assert path in table, path + " has no row"
        _, size, source, commit, licence = table[path]
        assert int(size) == os.path.getsize(os.path.join(SAMPLES, path)), path
        assert source, path
        assert COMMIT.match(commit), path + ": commit " + commit
        if path in UNKNOWN_LICENCE:
            assert licence == "unknown", path + " known now: remove it from UNKNOWN_LICENCE"
        elif licence == "-":
            assert source.startswith(("made here", "written here")), path + ": no licence"
        else:
            assert licence.startswith(path.split("/")[0] + "/"), path + ": licence " + licence
            assert os.path.isfile(os.path.join(SAMPLES, licence)), path + ": " + licence + " is missing"
    for path in table:
        assert path in files, path + " is named but not there"
