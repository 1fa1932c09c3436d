"""The members of the registered type libraries, read as a script writer meets them: each library the
registry of a home lists, printed by `gxhost typelib` and parsed here into interfaces, members and
parameters. The contract test walks these; nothing in it lists a member by hand except its tables of
exclusions and known faults."""

import re
import subprocess
from dataclasses import dataclass, field

from conftest import GXHOST, host_env


@dataclass
class Param:
    name: str
    type: str  # as the library prints it: "double", "BSTR", "VARIANT*", "IGraphic*", "SAFEARRAY(VARIANT)"
    flags: frozenset

    @property
    def optional(self):
        return "optional" in self.flags or "defaultvalue" in self.flags

    @property
    def out_only(self):
        return "out" in self.flags and "in" not in self.flags


@dataclass
class Member:
    interface: str
    name: str
    kind: str  # "get", "put", "putref" or "method"
    params: list = field(default_factory=list)  # without the retval and lcid parameters
    result: str = ""

    @property
    def key(self):
        return (self.interface, self.name if self.kind in ("get", "method") else f"{self.name}={self.kind}")


@dataclass
class Interface:
    library: str
    name: str
    members: list = field(default_factory=list)
    events: bool = False


def registered_libraries(home):
    """The paths of the type libraries the registry of the home lists (each library once)."""
    run = subprocess.run([GXHOST, "registry"], env=host_env(home), capture_output=True, text=True, check=True)
    paths, pending = [], False
    for line in run.stdout.splitlines():
        if line.startswith("["):
            pending = bool(re.search(r"\\TypeLib\\\{[^}]+\}\\[^\\]+\\[0-9a-f]+\\win32\]$", line))
        elif pending and line.startswith('@="'):
            path = line[3:-1].replace("\\\\", "\\")
            if path not in paths:
                paths.append(path)
            pending = False
    return paths


def _split_params(text):
    out, depth, cur = [], 0, ""
    for ch in text:
        if ch in "[(":
            depth += 1
        elif ch in "])":
            depth -= 1
        if ch == "," and depth == 0:
            out.append(cur.strip())
            cur = ""
        else:
            cur += ch
    if cur.strip():
        out.append(cur.strip())
    return out


_MEMBER = re.compile(r"^\s*\[([^\]]*)\]\s*(?:HRESULT|void|[A-Za-z_]\w*)\s+(\w+)\((.*)\);\s*$")


def parse_library(text):
    """Interfaces (with members) and enumerations of one library as `gxhost typelib` prints it."""
    library = re.search(r"^library (\w+)", text, re.M).group(1)
    interfaces, enums, current = [], {}, None
    for line in text.splitlines():
        m = re.match(r"^\s*enum (\w+) \{(.*)\};", line)
        if m:
            enums[m.group(1)] = [int(v) for v in re.findall(r"= (-?\d+)", m.group(2))]
            continue
        m = re.match(r"^\s*(dispinterface|interface) (\w+)", line)
        if m:
            current = Interface(library, m.group(2), events=m.group(1) == "dispinterface")
            interfaces.append(current)
            continue
        if re.match(r"^\s*\};", line):
            current = None
            continue
        m = _MEMBER.match(line)
        if not m or current is None:
            continue
        attrs = [a.strip() for a in _split_params(m.group(1))]
        kind = "get" if "propget" in attrs else "put" if "propput" in attrs else \
            "putref" if "propputref" in attrs else "method"
        member = Member(current.name, m.group(2), kind)
        for p in _split_params(m.group(3)):
            pm = re.match(r"^\[([^\]]*)\]\s*(.*?)\s*(\w+)$", p)
            if not pm:
                continue
            flags = frozenset(re.sub(r"\(.*", "", f.strip()) for f in _split_params(pm.group(1)))
            if "retval" in flags:
                member.result = pm.group(2)
            elif "lcid" not in flags:
                member.params.append(Param(pm.group(3), pm.group(2).replace(" ", ""), flags))
        current.members.append(member)
    return library, interfaces, enums


def load(home):
    """Every interface of every registered library, and every enumeration by name."""
    interfaces, enums, libraries = [], {}, []
    for path in registered_libraries(home):
        run = subprocess.run([GXHOST, "typelib", path], env=host_env(home), capture_output=True, text=True)
        assert run.returncode == 0, run.stderr
        library, found, found_enums = parse_library(run.stdout)
        libraries.append(library)
        interfaces += found
        enums.update(found_enums)
    return libraries, interfaces, enums
