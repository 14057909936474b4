"""What Wine's cmd.exe does with the forms our programs use.

The cases in cases.py and docs/differences-from-cmd.md rest on these; a
newer Wine that behaves otherwise fails here first, with the fact named.
"""

import os
import shutil
import tempfile

# C:\devkitadv\bin\objcopy with no arguments is our fixture failing (status 1).
FAILING = r"C:\devkitadv\bin\objcopy"


def files(folder):
    return sorted(os.listdir(folder))


def put(folder, name, data=b""):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def text(data):
    return data.decode("latin-1").replace("\r\n", "\n")


def facts(wine, folder):
    """Yields (fact, holds, what was seen) in turn."""
    status, out, _ = wine.cmd(FAILING + " && echo second", folder)
    yield ("&& runs the second command after the first failed",
           "second" in text(out), "status %d, stdout %r" % (status, text(out)))

    for name in ("keep.gbax", "long name.gbarchive", "k.gb", "x.gba"):
        put(folder, name)
    wine.cmd("del *.gba>nul", folder)
    yield ("del *.gba also deletes keep.gbax and 'long name.gbarchive' (8.3 short names)",
           files(folder) == ["k.gb"], "left %r" % files(folder))

    put(folder, "ro.gba", b"keep")
    os.chmod(os.path.join(folder, "ro.gba"), 0o444)
    status, _, err = wine.cmd("del *.gba", folder)
    kept = os.path.exists(os.path.join(folder, "ro.gba"))
    yield ("del *.gba leaves a read-only file, says so, and still returns 0",
           status == 0 and kept and b"Access denied" in err,
           "status %d, kept %s, stderr %r" % (status, kept, text(err)))
    os.chmod(os.path.join(folder, "ro.gba"), 0o644)
    os.remove(os.path.join(folder, "ro.gba"))

    put(folder, "a.bin", b"AAA")
    put(folder, "b.bin", b"BB")
    status, out, _ = wine.cmd("copy /b a.bin+b.bin c.bin", folder)
    yield ("copy /b prints no report", status == 0 and out == b"",
           "status %d, stdout %r" % (status, out))

    put(folder, "t.bin", b"OLD CONTENT")
    status, out, err = wine.cmd("copy /b a.bin+missing.bin t.bin", folder)
    with open(os.path.join(folder, "t.bin"), "rb") as f:
        target = f.read()
    yield ("copy /b with a missing second source succeeds and writes the first alone",
           status == 0 and target == b"AAA",
           "status %d, target %r, stderr %r" % (status, target, text(err)))

    status, out, err = wine.cmd("copy /b missing.bin+a.bin u.bin", folder)
    made = os.path.exists(os.path.join(folder, "u.bin"))
    yield ("copy /b with a missing first source fails but still writes the target",
           status == 1 and made, "status %d, target made %s, stderr %r" % (status, made, text(err)))

    put(folder, "EE.DAT", b"EE")
    status, _, _ = wine.cmd("copy /b a.bin+ee.dat v.bin>nul", folder)
    with open(os.path.join(folder, "v.bin"), "rb") as f:
        joined = f.read()
    yield ("copy finds its sources whatever their case (ee.dat is EE.DAT)",
           status == 0 and joined == b"AAAEE", "status %d, target %r" % (status, joined))

    status, out, err = wine.cmd("nosuchprogram", folder)
    yield ("an unknown command gives 9009, which reaches us as 9009 mod 256 = 49",
           status == 9009 % 256 and b"Can't recognize" in err,
           "status %d, stderr %r" % (status, text(err)))

    status, out, err = wine.cmd("del nothing.x>nul", folder)
    yield ("del of a pattern that matches nothing succeeds and complains on stderr",
           status == 0 and out == b"" and b"File Not Found" in err,
           "status %d, stdout %r, stderr %r" % (status, out, text(err)))

    status, out, _ = wine.cmd("pause", folder)
    yield ("pause at end of input prints its prompt, no line end, and returns 0",
           status == 0 and out == b"Press any key to continue... ",
           "status %d, stdout %r" % (status, out))

    status, out, _ = wine.cmd("cls", folder)
    yield ("cls into a pipe writes nothing", status == 0 and out == b"",
           "status %d, stdout %r" % (status, out))

    status, out, _ = wine.cmd("PAUSE && CLS && Del a.bin", folder)
    gone = not os.path.exists(os.path.join(folder, "a.bin"))
    yield ("built-in names are matched case-insensitively", status == 0 and gone,
           "status %d, a.bin deleted %s" % (status, gone))


def run(wine):
    folder = tempfile.mkdtemp(prefix="facts-", dir=wine.drive_c)
    failed = 0
    for fact, holds, seen in facts(wine, folder):
        print("%s: %s\n    saw %s" % ("ok" if holds else "DIFFERENT", fact, seen))
        failed += not holds
    shutil.rmtree(folder)
    return 1 if failed else 0
