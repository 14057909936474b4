#!/usr/bin/env python3
"""mkfiles.py FOLDER COUNT SIZE EXT [OTHERS]: fills FOLDER (emptied first,
kept itself, so a benchmark may run inside it) with COUNT
files f000000.EXT of SIZE bytes each, and OTHERS files that no benchmark
touches (so a delete has to pick its files out)."""
import os
import shutil
import sys

folder, count, size, ext = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
others = int(sys.argv[5]) if len(sys.argv) > 5 else 0
os.makedirs(folder, exist_ok=True)
for name in os.listdir(folder):
    path = os.path.join(folder, name)
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    else:
        os.unlink(path)
data = bytes((i * 31 + 7) & 0xFF for i in range(size))
for i in range(count):
    with open(os.path.join(folder, "f%06d.%s" % (i, ext)), "wb") as f:
        f.write(data)
for i in range(others):
    open(os.path.join(folder, "keep%06d.c" % i), "wb").close()
