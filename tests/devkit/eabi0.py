#!/usr/bin/env python3
"""eabi0.py OBJECT: makes OBJECT look as the old toolchain made it: an ELF
object of EABI version 0 (the top byte of e_flags cleared)."""
import struct
import sys

path = sys.argv[1]
with open(path, "rb") as file:
    data = bytearray(file.read())
if data[:6] != b"\x7fELF\x01\x01":
    sys.exit(f"eabi0.py: not a 32-bit little-endian ELF file: {path}")
(flags,) = struct.unpack_from("<I", data, 36)
if flags >> 24 == 0:
    sys.exit(f"eabi0.py: already EABI version 0: {path}")
struct.pack_into("<I", data, 36, flags & 0x00FFFFFF)
with open(path, "wb") as file:
    file.write(data)
