#!/usr/bin/env python3
"""What each library the program needs directly brings to every start: the libraries only it
pulls in (by the ELF dependencies of ldd's answer), their symbol relocations (not the relative
ones) and their size on disk; with several names, the group of them together (e.g. every
OpenCV and GStreamer library). The figures to weigh before moving a library out of the start.
Usage: bench/library_cost.py PROGRAM [NAME_PATTERN ...]"""
import os
import re
import subprocess
import sys


def needed(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True).stdout
    return re.findall(r"NEEDED.*\[(.+?)\]", out)


def main():
    program, patterns = sys.argv[1], sys.argv[2:]
    ldd = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    where = dict(re.findall(r"^\s*(\S+) => (\S+)", ldd, re.M))

    def closure(names):
        seen, stack = set(), list(names)
        while stack:
            name = stack.pop()
            if name in seen or name not in where:
                continue
            seen.add(name)
            stack += needed(where[name])
        return seen

    def symbol_relocations(name):
        out = subprocess.run(["readelf", "-rW", where[name]], capture_output=True, text=True).stdout
        return sum(1 for line in out.splitlines() if re.match(r"^[0-9a-f]{8,}", line) and "RELATIVE" not in line)

    direct = needed(program)
    groups = [[d] for d in direct] if not patterns else [[d for d in direct if any(re.search(p, d) for p in patterns)]]
    print(f"{program}: {len(closure(direct))} libraries at start")
    for group in groups:
        only = closure(group) - closure([d for d in direct if d not in group])
        relocations = sum(symbol_relocations(n) for n in only)
        size = sum(os.path.getsize(where[n]) for n in only) // 1024
        print(f"{' '.join(group):40} brings {len(only):3} libraries of its own, {relocations:6} symbol relocations, "
              f"{size:6} KiB")


if __name__ == "__main__":
    main()
