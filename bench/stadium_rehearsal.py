#!/usr/bin/env python3
"""A stadium rehearsal on one machine, side by side: the same crowd of light keepers (kest-crowd)
on a single mosquitto and on the bridged three-node cluster behind HAProxy (scripts/cluster),
each with a fault in the middle of the show: the single broker restarted after STOP_SECONDS,
the cluster's node 1 stopped (and started again after STOP_SECONDS). Prints one table: time to
connect every phone, colour delay to the keeper and to the frame, answers heard a second,
memory per phone in the crowd and per connection on the brokers, and how long the phones of the
stopped node took to show colours again. The JSON reports stay under BUILD_DIR/stadium/.
Usage: bench/stadium_rehearsal.py BUILD_DIR [PHONES] [SHOW_SECONDS] [STOP_SECONDS]"""
import json
import os
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def rss_kb(pids):
    total = 0
    for pid in pids:
        try:
            with open(f"/proc/{pid}/status") as status:
                total += next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))
        except (OSError, StopIteration):
            pass
    return total


def pids_in(folder, names):
    pids = []
    for name in names:
        path = os.path.join(folder, name)
        if os.path.exists(path):
            pids.append(int(open(path).read().split()[0]))
    return pids


def run_crowd(build, name, broker, phones, seconds, fault, broker_pids):
    """Runs the crowd; `fault()` runs four seconds into the show; broker memory is taken two
    seconds into it. Returns the report with the broker figures added."""
    report = os.path.join(build, "stadium", name + ".json")
    crowd = subprocess.Popen([os.path.join(build, "tools/crowd/kest-crowd"), "--phones", str(phones), "--broker", broker,
                              "--topic", "kest-bench/stadium/" + name, "--seconds", str(seconds), "--rate", "10",
                              "--connect-rate", "1000", "--connect-wait", "180", "--report", report],
                             stderr=subprocess.PIPE, text=True)
    before = rss_kb(broker_pids())
    during = [0]

    def show_started():
        time.sleep(2)
        during[0] = rss_kb(broker_pids())
        time.sleep(2)
        fault()

    fault_thread = threading.Thread(target=show_started)
    for line in crowd.stderr:
        sys.stderr.write(f"{name}: {line}")
        if line.startswith("crowd: show") and fault_thread.ident is None:
            fault_thread.start()
    crowd.wait()
    if fault_thread.ident is not None:
        fault_thread.join()
    with open(report) as f:
        figures = json.load(f)
    figures["broker_kb_per_connection"] = (during[0] - before) / phones
    return figures


def row(label, single, cluster):
    print(f"  {label:<44} {single:>18} {cluster:>18}")


def ms(p):
    return f"{p['p50']:.1f}/{p['p99']:.1f}/{p['max']:.1f}" if "p50" in p else "none"


def main():
    build = os.path.abspath(sys.argv[1])
    phones = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 30
    stop_seconds = float(sys.argv[4]) if len(sys.argv) > 4 else 5
    work = os.path.join(build, "stadium")
    single_dir, cluster_dir = os.path.join(work, "broker"), os.path.join(work, "cluster")
    os.makedirs(work, exist_ok=True)
    broker = os.path.join(ROOT, "scripts/broker")
    cluster = os.path.join(ROOT, "scripts/cluster")
    subprocess.run([broker, "start", single_dir], check=True)
    subprocess.run([cluster, "start", cluster_dir], check=True)
    try:
        port = open(os.path.join(single_dir, "mosquitto.port")).read().strip()

        def restart_single():
            subprocess.run([broker, "stop", single_dir], check=True)
            time.sleep(stop_seconds)
            subprocess.run([broker, "start", single_dir, port], check=True)

        def stop_node():
            subprocess.run([cluster, "stop-node", cluster_dir, "1"], check=True)
            time.sleep(stop_seconds)
            subprocess.run([cluster, "start-node", cluster_dir, "1"], check=True)

        single = run_crowd(build, "single", "127.0.0.1:" + port, phones, seconds, restart_single,
                           lambda: pids_in(single_dir, ["mosquitto.pid"]))
        balancer = open(os.path.join(cluster_dir, "balancer.port")).read().strip()
        clustered = run_crowd(build, "cluster", "127.0.0.1:" + balancer, phones, seconds, stop_node,
                              lambda: pids_in(cluster_dir, ["node-1.pid", "node-2.pid", "node-3.pid", "haproxy-1.pid",
                                                            "haproxy-2.pid"]))
    finally:
        subprocess.run([cluster, "stop", cluster_dir])
        subprocess.run([broker, "stop", single_dir])

    print(f"stadium rehearsal: {phones} phones, {seconds:.0f} s of show at 10 colours a second")
    row("", "one mosquitto", "3 nodes + HAProxy")
    row("all connected (s)", f"{single['connect']['all_connected_s']:.1f}", f"{clustered['connect']['all_connected_s']:.1f}")
    row("colour to keeper p50/p99/max (ms)", ms(single["arrival_ms"]), ms(clustered["arrival_ms"]))
    row("colour to frame p50/p99/max (ms)", ms(single["shown_ms"]), ms(clustered["shown_ms"]))
    row("frames p50/p99/max", ms(single["shown_frames"]).replace(".0", ""), ms(clustered["shown_frames"]).replace(".0", ""))
    row("colours received / expected", f"{single['colours']['received']}/{single['colours']['expected']}",
        f"{clustered['colours']['received']}/{clustered['colours']['expected']}")
    row("answers heard per second", f"{single['answers']['heard_per_s']:.0f}", f"{clustered['answers']['heard_per_s']:.0f}")
    row("answers sent per second", f"{single['answers']['sent'] / (single['show_s'] + single['drain_s']):.0f}",
        f"{clustered['answers']['sent'] / (clustered['show_s'] + clustered['drain_s']):.0f}")
    row("crowd memory per phone (KB)", f"{single['memory']['kb_per_phone']:.1f}", f"{clustered['memory']['kb_per_phone']:.1f}")
    row("broker memory per connection (KB)", f"{single['broker_kb_per_connection']:.1f}",
        f"{clustered['broker_kb_per_connection']:.1f}")
    row("phones dropped by the fault", f"{single['recovery_ms']['count']}", f"{clustered['recovery_ms']['count']}")
    row("drop to colours again p50/p99/max (ms)", ms(single["recovery_ms"]), ms(clustered["recovery_ms"]))
    row("dark at the end", f"{single['dark_at_end']}", f"{clustered['dark_at_end']}")
    row("frames per second per phone", f"{single['frames_per_s']:.1f}", f"{clustered['frames_per_s']:.1f}")


if __name__ == "__main__":
    main()
