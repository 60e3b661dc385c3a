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
import time
import urllib.parse
import urllib.request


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
    server_bin = os.path.join(build, "tools/devserver/kest-devserver")
    with tempfile.TemporaryDirectory() as work:
        port_file = os.path.join(work, "port")
        server = subprocess.Popen([server_bin, "--listen", "127.0.0.1:0", "--port-file", port_file,
                                   "--db", os.path.join(work, "server.db")], stderr=subprocess.DEVNULL)
        try:
            while not os.path.exists(port_file) or not open(port_file).read().strip():
                time.sleep(0.05)
            base = f"http://127.0.0.1:{open(port_file).read().strip()}/"
            env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), KEST_DATA_DIR=os.path.join(work, "data"),
                       KEST_SERVER=base, KEST_GRAPH_URL=base + "graph/")
            form = urllib.parse.urlencode({"fb_id": "1000123", "os_id": "test", "name": "bench", "email": "", "photo": ""})
            answer = urllib.request.urlopen(base + "api/app/v1/fbLogin", data=form.encode())
            cookie = answer.headers["Set-Cookie"].split(";")[0]
            subprocess.run([kest, "prefs", "set", "COOKIE", cookie], env=env, check=True, stdout=subprocess.DEVNULL)
            times = [first_tile_ms(kest, env) for _ in range(runs)]
            print(f"cold start to the first tile: median {statistics.median(times):.1f} ms, "
                  f"min {min(times):.1f} ms, max {max(times):.1f} ms over {runs} runs")
        finally:
            server.terminate()
            server.wait()


if __name__ == "__main__":
    main()
