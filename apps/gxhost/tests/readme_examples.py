#!/usr/bin/env python3
"""The README's examples run as printed after its set-up command.

    readme_examples.py SOURCE BUILD

SOURCE is the repository, BUILD the build the README's set-up makes (SOURCE/build/release). The
examples run one after the other, in the README's order, in a scratch copy of the repository's root
(its folders linked, build/release the given build), from a home of their own, with BUILD/bin on PATH
as the README's set-up says. The files they name are made by the README's own lines (and hello.py,
the script it prints, saved as it says); nothing else is made for them. Each must end as the README
says: exit 0, or the failure the README describes.

Every command the README prints is one of: an example (a gxhost command, a program of build/release/bin,
a python3 run, or a mkdir, cp or echo that makes a file the examples use); a synopsis (a placeholder
in capitals, brackets or alternatives); or a command's bare name in the text. An example naming
another build than build/release fails.

Prints each example with its result, then "N passed, N failed"; exit 0 when none failed, 77 when
BUILD holds no gxhost (1 under CI=true).
"""
import os
import re
import subprocess
import sys
import tempfile

# Words that stand for what the user gives, never typed as they are.
PLACEHOLDERS = {"IN", "OUT", "FILE", "NAME", "STEM", "KEY", "MODULE", "DIR", "DRAWING", "ID", "WxH", "X",
                "ARGS", "TEXT", "LINE", "PATH", "N", "K", "MENUPATH"}

# Examples that end in a failure the README describes: the exit code and a piece of what is printed.
FAILING = {
    "gxhost convert model.skp model.stl": (1, "Unsupported file version"),
    'gxhost tool "Modify|Pick|Point" --point 0,0': (1, "left the drawing as it was"),
}


def readme_commands(text):
    """The commands the README prints, in its order: the lines of its shell blocks and of its plain
    blocks, and its code spans, each with its blanks joined."""
    commands = []
    pos = 0
    for block in re.finditer(r"```(\w*)\n(.*?)```", text, re.S):
        commands += spans(text[pos:block.start()])
        pos = block.end()
        if block.group(1) in ("", "sh"):
            for line in block.group(2).splitlines():
                commands += [part.strip() for part in line.split(" && ") if part.strip()]
    commands += spans(text[pos:])
    return commands


def spans(text):
    return [" ".join(s.split()) for s in re.findall(r"`([^`]+)`", text)]


def is_command(command):
    return re.match(r"(gxhost |build/\w+/bin/|PYTHONPATH=|mkdir |cp |echo )", command) is not None


def unquoted(command):
    return re.sub(r"\"[^\"]*\"|'[^']*'", "", command)


def is_synopsis(command):
    bare = unquoted(command)
    if "[" in bare or "|" in bare or "..." in bare:
        return True
    return any(word in PLACEHOLDERS for word in re.split(r"[^\w]+", bare))


def is_bare_name(command):
    return re.fullmatch(r"gxhost \w+", command) is not None


def write_scripts(source, work):
    """The scripts the README prints for the reader to save: hello.py. Every other file the examples
    name is made by the README's own lines."""
    readme = open(os.path.join(source, "README.md"), encoding="utf-8").read()
    scripting = readme[readme.index("\n## Scripting\n"):]
    hello = re.search(r"```python\n(import gxcom.*?)```", scripting, re.S).group(1)
    with open(os.path.join(work, "hello.py"), "w") as f:
        f.write(hello)


def scratch_root(source, build, top):
    """A copy of the repository's root: its folders linked, build/release the build."""
    work = os.path.join(top, "repo")
    os.makedirs(os.path.join(work, "build"))
    for entry in os.listdir(source):
        if entry in ("build", ".git"):
            continue
        os.symlink(os.path.join(source, entry), os.path.join(work, entry))
    os.symlink(os.path.abspath(build), os.path.join(work, "build", "release"))
    return work


def main():
    source, build = sys.argv[1], sys.argv[2]
    if not os.path.isfile(os.path.join(build, "bin", "gxhost")):
        print("no gxhost in %s: build the release preset first" % build)
        return 1 if os.environ.get("CI") == "true" else 77
    commands = [c for c in readme_commands(open(os.path.join(source, "README.md"), encoding="utf-8").read())
                if is_command(c)]
    passed = failed = 0
    with tempfile.TemporaryDirectory() as top:
        work = scratch_root(source, build, top)
        home = os.path.join(top, "home")
        env = dict(os.environ)
        env.pop("LD_PRELOAD", None)
        env["GX_HOME"] = home
        env["PATH"] = os.path.join(os.path.abspath(build), "bin") + os.pathsep + env.get("PATH", "")
        write_scripts(source, work)
        for command in commands:
            if is_synopsis(command) or is_bare_name(command):
                continue
            problem = None
            other = re.search(r"build/(?!release/)\w+/", unquoted(command))
            if other:
                problem = "names %s, which the README's set-up does not build" % other.group(0)
            elif command.startswith(("cmake ", "bash ")):
                continue  # the set-up and the test run themselves
            else:
                run = subprocess.run(command, shell=True, cwd=work, env=env, capture_output=True, text=True, errors="replace",
                                     timeout=900)
                want, said = FAILING.get(command, (0, ""))
                printed = run.stdout + run.stderr
                if run.returncode != want or said not in printed:
                    problem = "exit %d (the README's: %d)\n%s" % (run.returncode, want, printed[-3000:])
            if problem:
                failed += 1
                print("FAILED %s: %s" % (command, problem))
            else:
                passed += 1
                print("ok %s" % command)
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
