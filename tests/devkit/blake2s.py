"""The memo's fingerprint is BLAKE2s-256: ours must agree with Python's at
every length around the 64-byte block, fed whole and in odd pieces.

usage: blake2s.py DIGEST-PROGRAM
"""
import hashlib
import subprocess
import sys

program = sys.argv[1]
failed = 0
for size in (0, 1, 3, 55, 63, 64, 65, 127, 128, 129, 1000, 65536, 100003):
    data = bytes((i * 131 + size) % 251 for i in range(size))
    wanted = hashlib.blake2s(data).hexdigest()
    for piece in ("4096", "1", "63", "64", "65"):
        got = subprocess.run([program, piece], input=data, capture_output=True, check=True).stdout
        if got.decode().strip() != wanted:
            failed += 1
            print(f"FAIL {size} bytes in pieces of {piece}: {got.decode().strip()} != {wanted}")
print("FAIL" if failed else "ok")
sys.exit(1 if failed else 0)
