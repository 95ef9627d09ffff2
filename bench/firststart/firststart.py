#!/usr/bin/env python3
"""A first start as a player meets it, against a returning player's start.

Each run is a new process of the Release game on a fresh data folder, with PresentStamp
preloaded: headless with the renderer on (a script taps Accept), and the real window under X
(xdotool taps Accept). Prints resident memory on the consent screen, right after the card has
gone, and later, next to a returning player's at the same moments, and the frame times from the
tap to the end of the card's exit (headless: the frame's whole cost; window: the frame's work,
its pacing sleep left out). The run fails when a frame of the exit costs more than the budget in
processor time.

  firststart.py --game BUILD/app/vorlix --stamp BUILD/bench/firststart/libvorlix_present_stamp.so
                [--modes headless,window] [--langs en,ja,ko] [--sizes 540x960,1080x1920]
                [--display :N] [--budget-ms 16.7]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

CONSENT_SECONDS = 1.5  # on the consent screen before the tap
EXIT_SECONDS = 2.2     # the card's exit (it is gone about 1.8 s after the tap) and what follows
AFTER_SECONDS = 2.5    # "right after Accept": from the tap, the card gone
SOON_SECONDS = 5.0     # past the renderer's eviction of a gone screen's large textures
LATER_SECONDS = 15.0   # "later": past the renderer's eviction of unused textures (600 frames)
FPS = 60


def accept_centre(width, height):
    # The Accept button's centre on the 1080 x 1920 reference canvas, scaled to the output.
    return round(540 / 1080 * width), round(1545 / 1920 * height)


def read_stamps(path):
    hwm = None
    frames = []
    with open(path) as f:
        for line in f:
            if line.startswith("# hwm_kb"):
                hwm = int(line.split()[2])
            elif not line.startswith("#"):
                shown, work, slept, rss, cpu = line.split()
                frames.append((float(shown), float(work), int(rss), float(cpu)))
    return hwm, frames


def run_headless(args, lang, size, data_dir, first, stamp_file):
    width, height = size
    lines = [f"wait {CONSENT_SECONDS}"]
    if first:
        lines.append("click AcceptButton")
    lines.append(f"wait {LATER_SECONDS + 0.5}")
    script = os.path.join(data_dir, "..", "session.txt")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    env = dict(os.environ, LD_PRELOAD=args.stamp, VORLIX_STAMP_FILE=stamp_file)
    env.pop("DISPLAY", None)
    subprocess.run([args.game, "--headless", "--window", f"{width}x{height}", "--script", script,
                    "--data-dir", data_dir, "--cache-dir", data_dir + ".cache", "--locale", lang],
                   env=env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    hwm, frames = read_stamps(stamp_file)
    # Game time runs at a fixed 1/60 s a frame: frame k is k/60 s into the session.
    tap = int(CONSENT_SECONDS * FPS)
    return hwm, frames, tap


def run_window(args, lang, size, data_dir, first, stamp_file):
    width, height = size
    env = dict(os.environ, LD_PRELOAD=args.stamp, VORLIX_STAMP_FILE=stamp_file,
               DISPLAY=args.display)
    total = CONSENT_SECONDS + LATER_SECONDS + 1.0
    game = subprocess.Popen([args.game, "--window", f"{width}x{height}", "--data-dir", data_dir,
                             "--cache-dir", data_dir + ".cache", "--locale", lang,
                             "--frames", str(int(total * FPS))],
                            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = None
    for _ in range(200):
        found = subprocess.run(["xdotool", "search", "--pid", str(game.pid)],
                               capture_output=True, text=True, env=env).stdout.split()
        if found:
            window = found[-1]
            break
        time.sleep(0.02)
    started = time.monotonic()
    tapped_ms = None
    if window is None:
        game.kill()
        raise RuntimeError("no game window")
    time.sleep(CONSENT_SECONDS)
    if first:
        x, y = accept_centre(width, height)
        subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y),
                        "mousedown", "1"], env=env, check=True)
        time.sleep(0.05)
        tapped_ms = time.monotonic() * 1000.0
        subprocess.run(["xdotool", "mouseup", "1"], env=env, check=True)
    else:
        tapped_ms = (started + CONSENT_SECONDS) * 1000.0
    game.wait(timeout=total + 30)
    hwm, frames = read_stamps(stamp_file)
    tap = next((i for i, f in enumerate(frames) if f[0] >= tapped_ms), len(frames) - 1)
    return hwm, frames, tap


def rss_at(frames, tap, seconds, headless):
    if headless:
        index = min(len(frames) - 1, tap + int(seconds * FPS))
    else:
        when = frames[tap][0] + seconds * 1000.0
        index = next((i for i, f in enumerate(frames) if f[0] >= when), len(frames) - 1)
    return frames[index][2] / 1024.0


def exit_frames(frames, tap, headless):
    """The exit's frames in order, from the tap: (wall clock less any pacing sleep, the main
    thread's processor time) of each."""
    if headless:
        chosen = frames[tap:tap + int(EXIT_SECONDS * FPS)]
    else:
        end = frames[tap][0] + EXIT_SECONDS * 1000.0
        chosen = [f for f in frames[tap:] if f[0] <= end]
    return [(f[1], f[3]) for f in chosen]


def over_list(frames, budget_ms):
    """The frames over the budget by processor time, as "+place after the tap: ms"."""
    return ", ".join(f"+{i}: {cpu:.1f}" for i, (_, cpu) in enumerate(frames) if cpu > budget_ms)


def spread(times):
    """Median / p99 / max of sorted times."""
    return f"{times[len(times) // 2]:.1f} / {times[int(len(times) * 0.99)]:.1f} / {times[-1]:.1f}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--game", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("--modes", default="headless,window")
    parser.add_argument("--langs", default="en,ja,ko")
    parser.add_argument("--sizes", default="540x960,1080x1920")
    parser.add_argument("--display", default=os.environ.get("DISPLAY", ""))
    parser.add_argument("--budget-ms", type=float, default=1000.0 / FPS)
    args = parser.parse_args()
    print(f"# load: {os.getloadavg()[0]:.2f} {os.getloadavg()[1]:.2f} {os.getloadavg()[2]:.2f}")
    print(f"# MB resident (VmRSS) on the consent screen, {AFTER_SECONDS:g} s, {SOON_SECONDS:g} s and "
          f"{LATER_SECONDS:g} s after the tap, and the peak (VmHWM); returning: the same moments of "
          "a start with consent given")
    print(f"# exit frames: the frames of the {EXIT_SECONDS:g} s from the tap, ms: median / p99 / "
          "max, and how many go over the budget; wall: the frame's time (in the window without "
          "its pacing sleep), cpu: the main thread's processor time in it, which the machine's "
          "load does not stretch")
    header = (f"{'mode':8} {'lang':4} {'size':9} | {'consent':>7} {'after':>6} {'soon':>6} "
              f"{'later':>6} {'peak':>6} | {'ret.soon':>8} {'ret.later':>9} {'ret.peak':>8} | "
              f"{'wall ms':>20} {'over':>7} | {'cpu ms':>20} {'over':>7}")
    print(header)
    print("-" * len(header))
    failed = False
    for mode in args.modes.split(","):
        runner = run_headless if mode == "headless" else run_window
        headless = mode == "headless"
        for lang in args.langs.split(","):
            for size_text in args.sizes.split(","):
                size = tuple(int(v) for v in size_text.split("x"))
                work = tempfile.mkdtemp(prefix="vorlix-firststart-")
                try:
                    data = os.path.join(work, "data")
                    os.makedirs(data)
                    hwm, frames, tap = runner(args, lang, size, data, True,
                                              os.path.join(work, "first.txt"))
                    consent = frames[max(0, tap - 1)][2] / 1024.0
                    after = rss_at(frames, tap, AFTER_SECONDS, headless)
                    soon = rss_at(frames, tap, SOON_SECONDS, headless)
                    later = rss_at(frames, tap, LATER_SECONDS, headless)
                    exit = exit_frames(frames, tap, headless)
                    times = sorted(wall for wall, _ in exit)
                    cpu = sorted(c for _, c in exit)
                    # The same data folder, consent now given: a returning player.
                    rhwm, rframes, rtap = runner(args, lang, size, data, False,
                                                 os.path.join(work, "returning.txt"))
                    rsoon = rss_at(rframes, rtap, SOON_SECONDS, headless)
                    rlater = rss_at(rframes, rtap, LATER_SECONDS, headless)
                finally:
                    shutil.rmtree(work, ignore_errors=True)
                over = sum(1 for t in times if t > args.budget_ms)
                cpu_over = sum(1 for t in cpu if t > args.budget_ms)
                # As the fold benchmark does: a frame fails the run by its processor time,
                # since wall time here stretches with the machine's other work.
                failed |= cpu_over > 0
                print(f"{mode:8} {lang:4} {size_text:9} | {consent:7.1f} {after:6.1f} "
                      f"{soon:6.1f} {later:6.1f} {hwm / 1024:6.1f} | {rsoon:8.1f} {rlater:9.1f} "
                      f"{rhwm / 1024:8.1f} | {spread(times):>20} {over:3}/{len(times):<3} | "
                      f"{spread(cpu):>20} {cpu_over:3}/{len(cpu):<3}", flush=True)
                if cpu_over:
                    print(f"{'':8} over, frame after the tap: cpu ms: "
                          f"{over_list(exit, args.budget_ms)}", flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
