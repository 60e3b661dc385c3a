#!/usr/bin/env python3
"""Cold start of the headless client to its first activity tile against the demo server on
loopback: from the spawn of the process to the log line of the activity list's answer, after
which the tiles are made in the same frame. Median and spread of several runs.
Usage: bench/cold_start.py BUILD_DIR [RUNS]"""
import datetime
import os
import statistics
import subprocess
import sys
import tempfile

import demo_server


def first_tile_ms(kest, env):
    spawned = datetime.datetime.now()
    run = subprocess.run([kest, "--headless", "--run-for", "1.5"], env=env, capture_output=True, text=True, check=True)
    for line in run.stderr.splitlines():
        if "GM: www.text:" in line:
            stamp = datetime.datetime.strptime(line.split(" ", 1)[0], "%H:%M:%S.%f")
            at = spawned.replace(hour=stamp.hour, minute=stamp.minute, second=stamp.second, microsecond=stamp.microsecond)
            return (at - spawned).total_seconds() * 1000
    raise RuntimeError("the client never got its activity list:\n" + run.stderr[-2000:])


def main():
    build = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    kest = os.path.join(build, "src/app/kest")
    with tempfile.TemporaryDirectory() as work, demo_server.running(build, work) as base:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), KEST_DATA_DIR=os.path.join(work, "data"),
                   KEST_SERVER=base, KEST_GRAPH_URL=base + "graph/")
        demo_server.sign_in(kest, base, env)
        times = [first_tile_ms(kest, env) for _ in range(runs)]
        print(f"cold start to the first tile: median {statistics.median(times):.1f} ms, "
              f"min {min(times):.1f} ms, max {max(times):.1f} ms over {runs} runs")


if __name__ == "__main__":
    main()
