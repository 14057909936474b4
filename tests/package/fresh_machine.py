#!/usr/bin/env python3
"""fresh_machine.py SOURCE BUILD WORK

What a fresh Debian machine has once scripts/install-deps.sh has run: a
minbase system (the packages of priority required, and apt), the packages
the script installs, and what those depend on. Recommends are not there
(the script installs without them). The package step must work with only
their programs on PATH: cpack makes the .deb, lintian checks it, and each
program scripts/ci-package.sh calls is found. A program that is here only
because this machine happens to have it installed fails the check, with the
name of the program; that is how `file` went missing before.
"""
import glob
import os
import re
import shutil
import subprocess
import sys

# What scripts/ci-package.sh runs besides cpack and lintian (bash built-ins
# and coreutils included, so that a new call is added here as well).
CI_PACKAGE_CALLS = ["bash", "cmake", "cpack", "dpkg", "dpkg-query", "python3", "readelf",
                    "mktemp", "rm", "mkdir", "cp", "cat", "sed", "grep", "head", "od", "tr",
                    "env", "find", "tee", "lintian"]
BIN_FOLDERS = ["/usr/sbin", "/usr/bin", "/sbin", "/bin"]


def relations(field):
    """A Depends field as groups of alternative package names."""
    groups = []
    for group in field.split(","):
        names = [re.split(r"[\s(\[<:]", alt.strip(), maxsplit=1)[0] for alt in group.split("|")]
        names = [name for name in names if name]
        if names:
            groups.append(names)
    return groups


def installed_packages():
    """name -> (priority, essential, dependency groups); provided name -> providers."""
    out = subprocess.run(["dpkg-query", "-W", "-f",
                          "${Package}\t${db:Status-Abbrev}\t${Priority}\t${Essential}\t"
                          "${Pre-Depends}, ${Depends}\t${Provides}\n"],
                         check=True, capture_output=True, text=True).stdout
    packages, provides = {}, {}
    for line in out.splitlines():
        name, status, priority, essential, depends, provided = line.split("\t")
        if not status.startswith("ii"):
            continue
        known = packages.setdefault(name, [priority, essential, []])
        known[2] += relations(depends)  # a package of two architectures: both
        for virtual in relations(provided):
            provides.setdefault(virtual[0], set()).add(name)
    return packages, provides


def closure(roots, packages, provides):
    """The roots and everything they depend on, as apt would pick: the first
    alternative this machine has."""
    seen, todo = set(), list(roots)
    while todo:
        name = todo.pop()
        if name in seen or name not in packages:
            continue
        seen.add(name)
        for group in packages[name][2]:
            for alternative in group:
                have = [alternative] if alternative in packages else sorted(provides.get(alternative, ()))
                if have:
                    todo.append(have[0])
                    break
    return seen


def restricted_path(allowed, folder):
    """A folder of links to each program the allowed packages provide, under
    the names PATH finds them by (alternatives such as awk included)."""
    owned = subprocess.run(["dpkg-query", "-L"] + sorted(allowed),
                           capture_output=True, text=True).stdout.splitlines()
    owned = {os.path.realpath(path) for path in owned
             if os.path.dirname(path) in BIN_FOLDERS}
    os.makedirs(folder)
    for bin_folder in BIN_FOLDERS:
        for entry in sorted(os.listdir(bin_folder)):
            path = os.path.join(bin_folder, entry)
            link = os.path.join(folder, entry)
            if os.path.realpath(path) in owned and not os.path.lexists(link):
                os.symlink(os.path.realpath(path), link)
    return folder


def main(source, build, work):
    shutil.rmtree(work, ignore_errors=True)
    listed = subprocess.run(["bash", os.path.join(source, "scripts/install-deps.sh"), "--list"],
                            check=True, capture_output=True, text=True).stdout.split()
    packages, provides = installed_packages()
    missing = [name for name in listed if name not in packages]
    if missing:
        print("not installed here, so left out of the check: " + " ".join(missing))
    base = [name for name, (priority, essential, _) in packages.items()
            if priority == "required" or essential == "yes"] + ["apt"]
    allowed = closure(base + listed, packages, provides)
    path = restricted_path(allowed, os.path.join(work, "bin"))
    env = dict(os.environ, PATH=path)

    problems = ["%s: no package that scripts/install-deps.sh installs provides it" % program
                for program in CI_PACKAGE_CALLS if not shutil.which(program, path=path)]
    if problems:
        print("\n".join(problems), file=sys.stderr)
        return 1

    # cpack's find_program would also look in /usr/bin itself, past PATH.
    packages_folder = os.path.join(work, "packages")
    made = subprocess.run(["cpack", "-G", "DEB", "-D", "CMAKE_FIND_USE_CMAKE_SYSTEM_PATH=FALSE",
                           "--config", os.path.join(build, "CPackConfig.cmake"),
                           "-B", packages_folder], env=env, capture_output=True, text=True)
    debs = glob.glob(os.path.join(packages_folder, "*.deb"))
    if made.returncode != 0 or len(debs) != 1:
        print("cpack -G DEB with only those programs on PATH: status %d, packages %s\n%s%s"
              % (made.returncode, debs, made.stdout, made.stderr), file=sys.stderr)
        return 1
    checked = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", debs[0]],
                             env=env, capture_output=True, text=True)
    print(checked.stdout + checked.stderr)
    if checked.returncode != 0:
        print("lintian %s: status %d" % (debs[0], checked.returncode), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    sys.exit(main(*sys.argv[1:]))
