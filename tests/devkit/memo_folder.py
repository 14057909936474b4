"""The compile memo's folder is never a way in nor a way to lose files, a
cache that cannot be used never fails a build, ccache's own settings reach
the memo, a damaged entry is never copied back, the compile ends when the
compiler does, and the compiler's messages stay plain text.

The cases with another user need root (as CI runs) and setpriv; without
them they are skipped, and say so.

usage: memo_folder.py KIT CCACHE WORK
"""
import atexit
import hashlib
import os
import pathlib
import pty
import pwd
import shutil
import subprocess
import sys
import tempfile
import time

from testrun import run_tests
from cache_sound import CCACHE, GAME, KIT, WORK, Run, write

FLAGS = ["-c", "-O2", "-Iinc"]
FILES = {"game.c": GAME, "inc/level.h": "#define BONUS 7\n"}
SETPRIV = shutil.which("setpriv")
ROOT = os.geteuid() == 0 and SETPRIV


def unused_uid(start):
    uid = start
    while True:
        try:
            pwd.getpwuid(uid)
            uid += 1
        except KeyError:
            return uid


VICTIM = unused_uid(54321)
ATTACKER = unused_uid(VICTIM + 1)


def as_user(uid):
    return [SETPRIV, f"--reuid={uid}", f"--regid={uid}", "--clear-groups", "--"]


_shared = None


def shared_place():
    """A folder another user can reach, with a copy of the kit in it: the
    build tree may sit where only root can go (a checkout under /root)."""
    global _shared
    if _shared is None:
        _shared = pathlib.Path(tempfile.mkdtemp(prefix="vornakit-memo-folder-"))
        atexit.register(shutil.rmtree, _shared, True)
        _shared.chmod(0o755)
        shutil.copytree(KIT, _shared / "kit", symlinks=True)
    return _shared, _shared / "kit"


def gcc(run, args=FLAGS + ["game.c"], env=None, user=None, timeout=120, **kw):
    environment = dict(run.env({}), PWD=str(run.project))
    for key, value in (env or {}).items():
        if value is None:
            environment.pop(key, None)
        else:
            environment[key] = value
    command = [str(run.kit / "bin" / "gcc"), *args]
    if user is not None:
        command = as_user(user) + command
    return subprocess.run(command, cwd=run.project, env=environment, capture_output=True, text=True,
                          timeout=timeout, **kw)


def entries(folder):
    return sorted(p for p in folder.rglob("*") if len(p.name) == 64 and p.is_file())


def object_of(data):
    """(start, size) of the object at the end of a memo entry."""
    at = len(data)
    while True:
        at = data.rfind(b"\n", 0, at)
        if at < 0:
            raise AssertionError("no object in the memo entry")
        line_start = data.rfind(b"\n", 0, at) + 1
        line = data[line_start:at]
        if line.isdigit() and int(line) == len(data) - at - 1:
            return at + 1, int(line)


def plant(entry, change):
    """Rewrites the entry's object as an attacker would, its checksum too."""
    data = bytearray(entry.read_bytes())
    start, size = object_of(bytes(data))
    obj = change(bytes(data[start:]))
    data[start:] = obj
    sum_end = data.rfind(b"\n", 0, start - 1)
    sum_start = data.rfind(b"\n", 0, sum_end) + 1
    if sum_end - sum_start == 64:  # a memo that checks its objects
        data[sum_start:sum_end] = hashlib.blake2s(obj).hexdigest().encode()
    entry.write_bytes(bytes(data))


def flip(obj):
    at = len(obj) // 2
    return obj[:at] + bytes([obj[at] ^ 0x10]) + obj[at + 1:]


def plain_object(name):
    plain = Run(name, FILES, False)
    done = gcc(plain)
    assert done.returncode == 0, done.stderr
    return (plain.project / "game.o").read_bytes()


def expect(what, condition, detail=""):
    if not condition:
        raise AssertionError(f"{what}\n{detail}" if detail else what)


def test_a_flipped_bit_in_a_stored_object_is_compiled_over():
    run = Run("flipped", FILES, True)
    for _ in range(3):
        gcc(run)
    kept = entries(run.root / "cache")
    expect("one memo entry after three compiles", len(kept) == 1, kept)
    data = bytearray(kept[0].read_bytes())
    start, size = object_of(bytes(data))
    data[start + size // 2] ^= 0x04
    kept[0].write_bytes(bytes(data))
    (run.project / "game.o").unlink()
    done = gcc(run)
    expect("status 0 with a damaged entry", done.returncode == 0, done.stderr)
    expect("game.o from a damaged entry", (run.project / "game.o").read_bytes() == plain_object("flipped"))


def recorder_kit(root, extra=""):
    """A copy of the kit whose compiler notes each compile it runs."""
    kit = root / "kit"
    shutil.rmtree(kit, ignore_errors=True)
    shutil.copytree(KIT, kit, symlinks=True)
    toolchain = kit / "lib" / "toolchain"
    tools = dict(line.split(" ", 1) for line in toolchain.read_text().splitlines())
    log = root / "compiles"
    recorder = root / "recorder"
    write(recorder, f"#!{sys.executable}\nimport os, sys\n"
                    f"if '-###' not in sys.argv:\n    open({str(log)!r}, 'a').write('run\\n')\n{extra}"
                    f"os.execv({tools['gcc']!r}, [{tools['gcc']!r}] + sys.argv[1:])\n", 0o755)
    tools["gcc"] = str(recorder)
    return kit, toolchain, tools, log


def compiles(log):
    return len(log.read_text().splitlines()) if log.exists() else 0


def test_ccache_settings_reach_the_memo():
    """ccache -C, CCACHE_RECACHE and CCACHE_DISABLE each mean: compile."""
    actions = [
        ("ccache -C", lambda run: subprocess.run([str(CCACHE), "-C"], env=run.env({}), check=True,
                                                 capture_output=True), {}),
        ("CCACHE_RECACHE=1", lambda run: None, {"CCACHE_RECACHE": "1"}),
        ("CCACHE_DISABLE=1", lambda run: None, {"CCACHE_DISABLE": "1"}),
    ]
    for what, action, env in actions:
        name = "settings-" + what.split("=")[0].replace(" ", "")
        run = Run(name, FILES, True)
        run.kit, toolchain, tools, log = recorder_kit(run.root)
        toolchain.write_text("".join(f"{tool} {path}\n" for tool, path in tools.items()))
        for _ in range(3):
            gcc(run)
        before = compiles(log)
        (run.project / "game.o").unlink()
        gcc(run)
        expect(f"{what}: the memo answers an unchanged compile", compiles(log) == before)
        (run.project / "game.o").unlink()
        action(run)
        done = gcc(run, env=env)
        expect(f"{what}: status", done.returncode == 0, done.stderr)
        expect(f"{what}: answered from the memo, not compiled", compiles(log) == before + 1)


def one_warning(done, what):
    lines = [line for line in done.stderr.splitlines() if line.strip()]
    expect(f"{what}: status {done.returncode}, expected 0", done.returncode == 0, done.stderr)
    expect(f"{what}: one warning about the cache, got {lines}",
           len(lines) == 1 and "cache" in lines[0], done.stderr)


def shared(path, owner, mode=0o777):
    path.mkdir(parents=True, exist_ok=True)
    os.chown(path, owner, owner)
    path.chmod(mode)


def test_a_cache_that_cannot_be_used_never_fails_a_build():
    cases = [
        ("relative CCACHE_DIR", {"CCACHE_DIR": "cache-here"}, None),
        ("CCACHE_DIR a file", {"CCACHE_DIR": "{root}/a-file"}, None),
        ("HOME=/ for a user", {"HOME": "/", "CCACHE_DIR": None, "XDG_CACHE_HOME": None}, VICTIM),
        ("HOME=/nonexistent for a user", {"HOME": "/nonexistent", "CCACHE_DIR": None,
                                          "XDG_CACHE_HOME": None}, VICTIM),
        ("CCACHE_DIR another user's", {"CCACHE_DIR": "{root}/roots"}, VICTIM),
    ]
    wanted = plain_object("unusable")
    for what, env, user in cases:
        if user is not None and not ROOT:
            print(f"skip {what}: needs root and setpriv")
            continue
        name = "unusable-" + what.split()[0].replace("/", "")
        if user is None:
            run = Run(name, FILES, True)
        else:
            base, kit = shared_place()
            run = Run(name, FILES, True, kit=kit, base=base)
        write(run.root / "a-file", "not a folder")
        (run.root / "roots").mkdir()
        if user is not None:
            for folder in (run.root, run.project, run.tmp):
                folder.chmod(0o777)
        env = {key: value.format(root=run.root) if value else value for key, value in env.items()}
        before = sorted(p.name for p in run.project.iterdir())
        done = gcc(run, env=env, user=user)
        one_warning(done, what)
        expect(f"{what}: game.o", (run.project / "game.o").read_bytes() == wanted)
        after = sorted(p.name for p in run.project.iterdir())
        expect(f"{what}: new in the project: {set(after) - set(before)}", set(after) - set(before) == {"game.o"})
        expect(f"{what}: a cache where none may be", not (run.root / "roots" / "0").exists())


def test_a_folder_others_can_write_is_not_used():
    """Another user writes to the cache folder: their entry (a planted
    object, an entry naming a FIFO, a .swept link) must not reach the build."""
    if not ROOT:
        print("skip test_a_folder_others_can_write_is_not_used: needs root and setpriv")
        return
    wanted = plain_object("planted")
    for variant in ("object", "fifo", "swept"):
        # A real entry for this very command, made in a folder of our own.
        source = Run(f"planted-{variant}", FILES, True)
        for _ in range(3):
            gcc(source)
        made = source.root / "cache"
        folder = source.root / "shared"
        shutil.copytree(made, folder)
        for kept in entries(folder):
            if variant == "object":
                plant(kept, lambda obj: flip(obj))
            elif variant == "fifo":
                os.mkfifo(source.root / "fifo")
                data = kept.read_bytes().replace(str(source.project / "inc/level.h").encode(),
                                                 str(source.root / "fifo").encode(), 1)
                data = data.replace(b"inc/level.h", str(source.root / "fifo").encode(), 1)
                kept.write_bytes(data)
        target = source.root / "created-by-the-sweep"
        if variant == "swept":
            for memo in {p.parent for p in entries(folder)}:
                (memo / ".swept").unlink(missing_ok=True)
                (memo / ".swept").symlink_to(target)
                os.lchown(memo / ".swept", ATTACKER, ATTACKER)
            # Edited, so the compile runs, keeps its object and sweeps.
            write(source.project / "inc/level.h", "#define BONUS 7 \n")
            os.utime(source.project / "inc/level.h", (time.time() - 100, time.time() - 100))
        for path in [folder, *folder.rglob("*")]:
            os.lchown(path, ATTACKER, ATTACKER)
            if path.is_dir() and not path.is_symlink():
                path.chmod(0o777)
        (source.project / "game.o").unlink()
        try:
            done = gcc(source, env={"CCACHE_DIR": str(folder)}, timeout=30)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{variant}: the build blocked on the planted entry")
        if variant != "swept":
            one_warning(done, f"planted {variant}")
        expect(f"planted {variant}: game.o is not the one built from our sources",
               (source.project / "game.o").read_bytes() == wanted)
        gcc(source, env={"CCACHE_DIR": str(folder)}, timeout=30)
        expect(f"planted {variant}: a file made where the .swept link points", not target.exists())


def test_the_sweep_never_leaves_the_memo_folder():
    """A memo folder that is a link to the user's documents: nothing there
    may go, however old."""
    run = Run("sweep-link", FILES, True)
    docs = run.root / "docs"
    old = time.time() - 40 * 24 * 3600
    for name in ("letter.txt", "a" * 64, "b" * 64 + ".Xy12Zz"):
        write(docs / name, "keep me")
        os.utime(docs / name, (old, old))
    cache = run.root / "cache"
    (cache / "0").mkdir(parents=True)
    for memo in (cache / "vornakit", cache / "0" / "vornakit"):
        memo.symlink_to(docs)
    for _ in range(3):
        done = gcc(run)
        expect("status with a memo folder that is a link", done.returncode == 0, done.stderr)
    left = sorted(p.name for p in docs.iterdir() if not p.name.startswith("."))
    expect(f"documents left: {left}", left == sorted(["letter.txt", "a" * 64, "b" * 64 + ".Xy12Zz"]))


def test_the_compile_ends_when_the_compiler_ends():
    """A process the compiler leaves behind holding its stderr open must
    not hold the build."""
    run = Run("leftover", FILES, True)
    pid_file, ended = run.root / "leftover.pid", run.root / "leftover.ended"
    extra = (f"if os.fork() == 0:\n    os.setsid()\n    open({str(pid_file)!r}, 'w').write(str(os.getpid()))\n"
             f"    import time\n    time.sleep(30)\n    open({str(ended)!r}, 'w').close()\n    os._exit(0)\n")
    run.kit, toolchain, tools, log = recorder_kit(run.root, extra)
    tools["ccache"] = str(run.root / "no-ccache-here")  # the compiler's stderr is our pipe
    toolchain.write_text("".join(f"{tool} {path}\n" for tool, path in tools.items()))
    # Its messages into a file: a pipe of ours would wait for the leftover too.
    with open(run.root / "said", "w+") as said:
        environment = dict(run.env({}), PWD=str(run.project))
        done = subprocess.run([str(run.kit / "bin" / "gcc"), *FLAGS, "game.c"], cwd=run.project,
                              env=environment, stdout=said, stderr=said, timeout=120)
    waited = ended.exists()
    try:
        os.kill(int(pid_file.read_text()), 9)
    except (ProcessLookupError, ValueError):
        pass
    expect("status", done.returncode == 0, (run.root / "said").read_text())
    expect("the build waited for what the compiler left running", not waited)


def test_messages_are_plain_text():
    """On a terminal, gcc's messages carry no colour of their own, through the
    memo or not; a project's own -fdiagnostics-color still counts."""
    run = Run("plain-messages", {"game.c": "#warning look here\nint x;\n"}, True)
    cases = [
        ("through the memo", FLAGS + ["game.c"], {}, False),
        ("without it", FLAGS + ["game.c"], {"VORNAKIT_CCACHE": "0"}, False),
        ("a link", ["game.c", "-o", "game.elf"], {}, False),
        ("the project's own colour", FLAGS + ["-fdiagnostics-color=always", "game.c"], {}, True),
    ]
    for what, args, env, coloured in cases:
        leader, follower = pty.openpty()
        try:
            environment = dict(run.env({}), TERM="xterm", **env)
            environment.pop("NO_COLOR", None)
            environment.pop("GCC_COLORS", None)
            subprocess.run([str(run.kit / "bin" / "gcc"), *args], cwd=run.project, env=environment,
                           stderr=follower, stdout=subprocess.DEVNULL, timeout=120)
            os.close(follower)
            text = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:
                    break
                if not chunk:
                    break
                text += chunk
        finally:
            os.close(leader)
        expect(f"{what}: no warning shown: {text!r}", b"look here" in text)
        expect(f"{what}: colour {'missing' if coloured else 'added'}: {text!r}", (b"\x1b[" in text) == coloured)


def main():
    return run_tests(globals())


if __name__ == "__main__":
    sys.exit(main())
