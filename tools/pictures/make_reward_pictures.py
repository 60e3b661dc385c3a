#!/usr/bin/env python3
"""Writes the result screen's pictures into data/pictures/: a star and five level badges.

Run once when the pictures change; the PNG files are kept in the tree.
"""
import math
import pathlib
import struct
import zlib

OUT = pathlib.Path(__file__).resolve().parents[2] / "data" / "pictures"
SAMPLES = 4  # per axis, for smooth edges

# Badge colours of levels 1 to 5: bronze, silver, gold, platinum, diamond.
BADGES = {
    1: (0xcc, 0x80, 0x4c),
    2: (0xd8, 0xdd, 0xe6),
    3: (0xff, 0xd6, 0x4c),
    4: (0xbf, 0xf2, 0xff),
    5: (0x99, 0xd9, 0xff),
}


def chunk(kind: bytes, data: bytes) -> bytes:
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def png(width: int, height: int, pixel) -> bytes:
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = (x + (sx + 0.5) / SAMPLES) / width * 2 - 1
                    v = (y + (sy + 0.5) / SAMPLES) / height * 2 - 1
                    r, g, b, a = pixel(u, v)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = SAMPLES * SAMPLES
            alpha = acc[3] / n
            if alpha > 0:
                rows += bytes(int(min(255, acc[i] / acc[3])) for i in range(3))
            else:
                rows += b"\0\0\0"
            rows.append(int(alpha * 255))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")


def star_radius(angle: float, outer: float, inner: float) -> float:
    """Distance from the centre to the outline of a five-pointed star, one point up."""
    sector = math.pi / 5
    a = (angle + math.pi / 2) % (2 * sector)
    a = abs(a - sector)  # 0 at an inner corner's middle ... sector at a point
    # The outline between a point and an inner corner is straight.
    p = (outer * math.cos(0), outer * math.sin(0))
    q = (inner * math.cos(sector), inner * math.sin(sector))
    t = sector - a
    # Intersect the ray at angle t with the line p-q.
    dx, dy = q[0] - p[0], q[1] - p[1]
    cx, cy = math.cos(t), math.sin(t)
    denom = cx * dy - cy * dx
    return (p[0] * dy - p[1] * dx) / denom if denom else outer


def star(u: float, v: float):
    r = math.hypot(u, v)
    edge = star_radius(math.atan2(v, u), 0.95, 0.42)
    if r > edge:
        return (0, 0, 0, 0)
    if r > edge - 0.09:
        return (0xa0, 0x60, 0x00, 1)
    shine = max(0.0, 1 - math.hypot(u + 0.2, v + 0.25))
    return (0xff, int(0xc8 + 0x37 * shine), int(0x30 + 0xa0 * shine), 1)


def badge(colour):
    def pixel(u: float, v: float):
        r = math.hypot(u, v)
        if r > 0.96:
            return (0, 0, 0, 0)
        shade = 1 - 0.35 * (u + v + 1.4) / 2.8
        if r > 0.84 or 0.62 < r < 0.7:
            dark = [int(c * 0.55) for c in colour]
            return (*dark, 1)
        return (*[int(min(255, c * (0.8 + 0.4 * shade))) for c in colour], 1)
    return pixel


def main() -> None:
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "reward_star.png").write_bytes(png(96, 96, star))
    for level, colour in BADGES.items():
        (OUT / f"reward_badge{level}.png").write_bytes(png(128, 128, badge(colour)))


if __name__ == "__main__":
    main()
