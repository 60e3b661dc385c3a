#!/usr/bin/env python3
"""Whole-process figures of the client: CPU used while it keeps asking a server that refuses
connections (the re-send pauses), while it idles headless on the home board of the demo
server, and CPU and peak memory of the window (software renderer, offscreen) signing in and
showing the home board, and of the window at rest on the home board once its start-up has
settled (the tiles in, the logo's spin ended), the stars still twinkling.
Usage: bench/client_cpu.py BUILD_DIR [SECONDS]"""
import os
import resource
import subprocess
import sys
import tempfile
import time

import demo_server


def high_water_mark(pid):
    """The process's own peak RSS in KiB so far (its children's are not in it)."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measured(command, env):
    """Runs a command to its end; (CPU seconds, wall seconds, own peak RSS in KiB) of that process."""
    start = time.monotonic()
    child = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peak = 0
    while True:
        peak = max(peak, high_water_mark(child.pid))
        pid, status, usage = os.wait4(child.pid, os.WNOHANG)
        if pid == child.pid:
            break
        time.sleep(0.1)
    if status != 0:
        raise RuntimeError(f"{command[0]} ended with status {status}")
    return usage.ru_utime + usage.ru_stime, time.monotonic() - start, peak


def cpu_ticks(pid):
    """User and system time of a running process, in clock ticks."""
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


# Seconds a fresh home board needs to come to rest: the tiles fly in, the logo's spin decays.
SETTLE_SECONDS = 12


def at_rest(command, env, seconds):
    """Starts a command, lets it settle, then measures it for `seconds`: (share of a core, peak RSS
    in KiB over the whole run)."""
    child = subprocess.Popen([*command, "--run-for", str(SETTLE_SECONDS + seconds + 5)], env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE_SECONDS)
        start, ticks = time.monotonic(), cpu_ticks(child.pid)
        time.sleep(seconds)
        used = (cpu_ticks(child.pid) - ticks) / os.sysconf("SC_CLK_TCK")
        share = used / (time.monotonic() - start)
        return share, high_water_mark(child.pid)
    finally:
        child.kill()
        child.wait()


def run_client(kest, args, env, seconds):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    subprocess.run([kest, "--headless", "--run-for", str(seconds), *args], env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    wall = time.monotonic() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, wall, after.ru_maxrss


def main():
    build = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10
    kest = os.path.join(build, "src/app/kest")
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"), KEST_DATA_DIR=os.path.join(work, "data"))
        subprocess.run([kest, "prefs", "set", "COOKIE", "laravel_session=bench"], env=env, check=True)
        cpu, wall, _ = run_client(kest, ["--server", "http://127.0.0.1:9/"], env, seconds)
        print(f"refused server: {cpu:.2f} s CPU in {wall:.1f} s ({100 * cpu / wall:.1f} % of one core)")

        with demo_server.running(build, work) as base:
            env2 = dict(env, KEST_DATA_DIR=os.path.join(work, "data2"), KEST_SERVER=base, KEST_GRAPH_URL=base + "graph/")
            demo_server.sign_in(kest, base, env2)
            cpu, wall, rss = run_client(kest, [], env2, seconds)
            print(f"home board idle: {cpu:.2f} s CPU in {wall:.1f} s ({100 * cpu / wall:.1f} % of one core), "
                  f"peak RSS {rss / 1024:.1f} MiB")

            drive = os.path.join(work, "window.drive")
            with open(drive, "w") as f:
                f.write("wait-scene login 20\nwait 1.5\ntap FbLogo\nwait-scene hexMain 30\nwait-tiles 3 30\nwait 2\n")
            env3 = dict(env2, KEST_DATA_DIR=os.path.join(work, "data3"), SDL_VIDEODRIVER="offscreen",
                        SDL_RENDER_DRIVER="software", SDL_FRAMEBUFFER_ACCELERATION="0")
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.monotonic()
            subprocess.run([kest, "--drive", drive, "--run-for", "60"], env=env3, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            wall = time.monotonic() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
            print(f"window, sign-in to home board: {cpu:.2f} s CPU in {wall:.1f} s, peak RSS {after.ru_maxrss / 1024:.1f} MiB")

            # The window idling on the signed-in home board, with the renderer it picks by
            # itself against GL forced, on the X display (when there is one) and offscreen.
            drivers = (["x11"] if os.environ.get("DISPLAY") else []) + ["offscreen"]
            for driver in drivers:
                for renderer in ["auto", "gl"]:
                    env4 = {k: v for k, v in env2.items() if not k.startswith("SDL_")}
                    env4["SDL_VIDEODRIVER"] = driver
                    cpu, wall, rss = measured([kest, "--renderer", renderer, "--run-for", str(seconds)], env4)
                    print(f"window idle, {driver}, --renderer {renderer}: {100 * cpu / wall:.1f} % of one core, "
                          f"peak RSS {rss / 1024:.1f} MiB")
                    share, rss = at_rest([kest, "--renderer", renderer], env4, seconds)
                    print(f"window at rest, {driver}, --renderer {renderer}: {100 * share:.1f} % of one core, "
                          f"peak RSS {rss / 1024:.1f} MiB")


if __name__ == "__main__":
    main()
