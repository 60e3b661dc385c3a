#!/usr/bin/env python3
"""Writes the quiz's wrong-answer mark into data/pictures/mark_no.png: a red cross.

Run once when the picture changes; the PNG file is kept in the tree.
"""
from make_reward_pictures import OUT, png

HALF_WIDTH = 0.14  # of each bar, in units of the half picture
REACH = 0.8        # how far the bars reach from the centre


def cross(u: float, v: float):
    inside = False
    for du, dv in ((1, 1), (1, -1)):
        along = (u * du + v * dv) / 2 ** 0.5
        across = (u * dv - v * du) / 2 ** 0.5
        inside |= abs(across) <= HALF_WIDTH and abs(along) <= REACH
    return (0xe6, 0x26, 0x26, 1.0 if inside else 0.0)


if __name__ == "__main__":
    (OUT / "mark_no.png").write_bytes(png(128, 128, cross))
