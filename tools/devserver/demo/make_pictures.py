#!/usr/bin/env python3
"""Writes the demo pictures (small gradient PNGs) into pictures/.

Run once when the picture set changes; the PNG files are kept in the tree so the
server needs nothing but the files at run time.
"""
import pathlib
import struct
import zlib

# name: (width, height, top-left colour, bottom-right colour)
PICTURES = {
    "act1": (256, 256, (0x1f, 0x4e, 0x8c), (0x7f, 0xc8, 0xf0)),
    "act2": (256, 256, (0x8c, 0x2a, 0x1f), (0xf0, 0xb8, 0x5a)),
    "act3": (256, 256, (0x2a, 0x6b, 0x2f), (0xd8, 0xf0, 0x9a)),
    "msn_quiz": (128, 128, (0x30, 0x30, 0x80), (0xa0, 0xa0, 0xff)),
    "msn_survey": (128, 128, (0x20, 0x70, 0x70), (0xa0, 0xf0, 0xe0)),
    "msn_photo": (128, 128, (0x70, 0x20, 0x60), (0xf0, 0xa0, 0xd0)),
    "msn_light": (128, 128, (0x10, 0x10, 0x10), (0xff, 0xe0, 0x40)),
    "avatar": (50, 50, (0x60, 0x80, 0xa0), (0xe0, 0xe8, 0xf0)),
}


def chunk(kind: bytes, data: bytes) -> bytes:
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def gradient_png(width: int, height: int, start, end) -> bytes:
    rows = bytearray()
    span = max(width + height - 2, 1)
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            t = (x + y) / span
            rows.extend(round(a + (b - a) * t) for a, b in zip(start, end))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def main() -> None:
    folder = pathlib.Path(__file__).resolve().parent / "pictures"
    folder.mkdir(exist_ok=True)
    for name, (width, height, start, end) in PICTURES.items():
        (folder / f"{name}.png").write_bytes(gradient_png(width, height, start, end))


if __name__ == "__main__":
    main()
