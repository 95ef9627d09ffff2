#!/usr/bin/env python3
"""The game window at rest, as a returning player leaves it on level 1: the processor time of
the whole process (share of one core) and how often its main thread wakes up per frame shown.

Each run is a new process of the Release game in a real window under X, with PresentStamp
preloaded to count the frames that reach the screen. A headless run first answers the consent
screen in a fresh data folder, so the window opens on level 1; the figures are sampled from
/proc over SECONDS once the level has folded in.

  rest.py --game BUILD/app/vorlix --stamp BUILD/bench/firststart/libvorlix_present_stamp.so
          [--runs 3] [--seconds 5] [--window 540x960] [--display :N]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SETTLE_SECONDS = 3.0  # the level's fold and the tutorial's fade-in


def main_thread_wakeups(pid):
    with open(f"/proc/{pid}/task/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f if ":" in line)
    return int(fields["voluntary_ctxt_switches"]) + int(fields["nonvoluntary_ctxt_switches"])


def process_cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        parts = f.read().rsplit(")", 1)[1].split()
    # utime and stime, fields 14 and 15 counted from the pid.
    return (int(parts[11]) + int(parts[12])) / os.sysconf("SC_CLK_TCK")


def one_run(args, work):
    data = os.path.join(work, "data")
    os.makedirs(data)
    script = os.path.join(work, "accept.txt")
    with open(script, "w") as f:
        f.write("wait 1.5\nclick AcceptButton\nwait 3\n")
    quiet = dict(os.environ)
    quiet.pop("DISPLAY", None)
    subprocess.run([args.game, "--headless", "--script", script, "--data-dir", data,
                    "--cache-dir", data + ".cache", "--locale", "en"],
                   env=quiet, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    stamps = os.path.join(work, "stamps.txt")
    env = dict(os.environ, LD_PRELOAD=args.stamp, VORLIX_STAMP_FILE=stamps, DISPLAY=args.display)
    frames = int((SETTLE_SECONDS + args.seconds + 1.0) * 60)
    game = subprocess.Popen([args.game, "--window", args.window, "--data-dir", data,
                             "--cache-dir", data + ".cache", "--locale", "en",
                             "--frames", str(frames)],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE_SECONDS)
        start, wakeups0, cpu0 = time.monotonic(), main_thread_wakeups(game.pid), \
            process_cpu_seconds(game.pid)
        time.sleep(args.seconds)
        end, wakeups1, cpu1 = time.monotonic(), main_thread_wakeups(game.pid), \
            process_cpu_seconds(game.pid)
        game.wait(timeout=args.seconds + 30)
    finally:
        if game.poll() is None:
            game.kill()
    shown = 0
    with open(stamps) as f:
        for line in f:
            if not line.startswith("#") and start * 1000 <= float(line.split()[0]) <= end * 1000:
                shown += 1
    return (cpu1 - cpu0) / (end - start), (wakeups1 - wakeups0) / max(1, shown), \
        shown / (end - start)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--window", default="540x960")
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ""))
    args = parser.parse_args()
    if not args.display:
        sys.exit("rest.py: the window needs an X server (DISPLAY or --display)")
    results = []
    for _ in range(args.runs):
        work = tempfile.mkdtemp(prefix="vorlix-rest-")
        try:
            results.append(one_run(args, work))
        finally:
            shutil.rmtree(work, ignore_errors=True)
    load = os.getloadavg()[0]
    for cpu, wakeups, fps in results:
        print(f"level 1 at rest, {args.window}: {100 * cpu:.1f} % of a core, "
              f"{wakeups:.2f} main-thread wake-ups a frame, {fps:.1f} frames/s")
    print(f"median: {100 * statistics.median(r[0] for r in results):.1f} % of a core (target <= 3), "
          f"{statistics.median(r[1] for r in results):.2f} wake-ups a frame (target <= 2); "
          f"load average {load:.1f}")


if __name__ == "__main__":
    main()
