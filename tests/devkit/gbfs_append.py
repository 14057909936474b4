"""Appends two GBFS archives to a cartridge image, as a build of that era
would: the image padded to 256 bytes, then each archive on a 256-byte step.
Written from the format description alone, independently of our gbfs tool,
so the reader is checked against the format rather than against the writer.

usage: gbfs_append.py IMAGE
"""
import struct
import sys

MAGIC = b"PinEightGBFS\r\n\x1a\n"


def archive(objects):
    names = sorted(objects)
    directory = b""
    data = b""
    offset = 32 + 32 * len(names)
    for name in names:
        while (offset + len(data)) % 16:
            data += b"\0"
        encoded = name.encode("ascii")
        assert len(encoded) <= 24
        directory += encoded.ljust(24, b"\0") + struct.pack("<II", len(objects[name]), offset + len(data))
        data += objects[name]
    total = 32 + len(directory) + len(data)
    header = MAGIC + struct.pack("<IHH", total, 32, len(names)) + b"\0" * 8
    return header + directory + data


def pad(image):
    return image + b"\xff" * (-len(image) % 256)


def main():
    path = sys.argv[1]
    with open(path, "rb") as file:
        image = file.read()
    first = archive({
        "alpha.txt": b"first object",
        "abcdefghijklmnopqrstuvwx": b"twenty-four",  # 24 characters: no NUL
        "beta.bin": bytes(range(64)),
        "zeta": b"last",
    })
    second = archive({"second.txt": b"in the second archive"})
    with open(path, "wb") as file:
        file.write(pad(pad(image) + first) + second)


if __name__ == "__main__":
    main()
