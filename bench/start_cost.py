#!/usr/bin/env python3
"""What starting the client costs before it does anything: `kest --version` (wall time, median
and spread of several runs, and peak RSS) and the shared libraries the program loads at start
(LD_DEBUG=libs,statistics counts them and their relocations). Several build folders are measured
side by side, runs interleaved, so that a busy machine weighs on each alike.
Usage: bench/start_cost.py BUILD_DIR [BUILD_DIR ...] [--runs N]"""
import os
import re
import statistics
import subprocess
import sys
import time


def version_run(kest):
    """(wall ms, peak RSS KiB) of one `kest --version`."""
    start = time.monotonic()
    child = subprocess.Popen([kest, "--version"], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        raise RuntimeError(f"{kest} --version ended with status {status}")
    return (time.monotonic() - start) * 1000, usage.ru_maxrss


def loader_statistics(kest):
    """(shared libraries loaded at start, symbol relocations) by the dynamic loader's own count."""
    run = subprocess.run([kest, "--version"], env=dict(os.environ, LD_DEBUG="statistics,libs"), capture_output=True,
                         text=True)
    objects = len(set(re.findall(r"calling init: (\S+)", run.stderr)))
    relocations = re.search(r"final number of relocations:\s*(\d+)", run.stderr)
    return objects, int(relocations.group(1)) if relocations else 0


def main():
    args = sys.argv[1:]
    runs = 15
    if "--runs" in args:
        at = args.index("--runs")
        runs = int(args[at + 1])
        del args[at:at + 2]
    programs = [os.path.join(build, "src/app/kest") for build in args]
    times = {p: [] for p in programs}
    peaks = {p: 0 for p in programs}
    for _ in range(runs):
        for p in programs:
            ms, rss = version_run(p)
            times[p].append(ms)
            peaks[p] = max(peaks[p], rss)
    for build, p in zip(args, programs):
        objects, relocations = loader_statistics(p)
        t = times[p]
        print(f"{build}: kest --version median {statistics.median(t):.1f} ms (min {min(t):.1f}, max {max(t):.1f}, "
              f"{runs} runs), peak RSS {peaks[p] / 1024:.1f} MiB; {objects} libraries, {relocations} symbol relocations")


if __name__ == "__main__":
    main()
