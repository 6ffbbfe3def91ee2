"""Times lunavel-replay --tune: the search alone (a run less the same run with --budget 1), in tunings per
second and CPU time per frame-run (one frame through one engine), for one or more builds side by side.

    /usr/bin/python3 bench/tune_speed.py --runs 5 --threads 1,15 --set NAME=CSV,CSV,... [--set ...] \
        --still NAME=CSV BUILD_LABEL=PATH [BUILD_LABEL=PATH ...]

The builds' runs alternate, so that a change in the machine's load falls on all of them alike. Medians of RUNS.
"""
import argparse
import os
import resource
import statistics
import subprocess
import tempfile
import time


def frames_in(paths):
    return sum(max(0, sum(1 for _ in open(p)) - 1) for p in paths)


def timed(command):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", default="1")
    parser.add_argument("--set", action="append", required=True, help="NAME=CSV,CSV,...")
    parser.add_argument("--still", action="append", default=[], help="NAME=CSV: a still capture of set NAME")
    parser.add_argument("builds", nargs="+", help="LABEL=PATH of a lunavel-replay")
    args = parser.parse_args()

    builds = [b.split("=", 1) for b in args.builds]
    sets = []
    for s in args.set:
        name, files = s.split("=", 1)
        sets.append((name, files.split(",")))
    still = dict(s.split("=", 1) for s in args.still)
    out = tempfile.mkdtemp()

    print("| captures | frames | threads | build | tunings | search | tunings/s | CPU per frame-run |")
    print("|---|---|---|---|---|---|---|---|")
    for name, files in sets:
        inputs = []
        for f in files:
            inputs += ["--input", f]
        if name in still:
            inputs += ["--still", still[name]]
        frames = frames_in(files)
        for threads in [int(t) for t in args.threads.split(",")]:
            walls = {label: [] for label, _ in builds}
            cpus = {label: [] for label, _ in builds}
            tunings = {}
            for _ in range(args.runs):
                for label, path in builds:
                    base = [path, "--tune"] + inputs + ["--threads", str(threads)]
                    folder = os.path.join(out, label)
                    whole, whole_cpu = timed(base + ["--out", folder])
                    one, one_cpu = timed(base + ["--budget", "1", "--out", folder + "-1"])
                    walls[label].append(whole - one)
                    cpus[label].append(whole_cpu - one_cpu)
                    with open(os.path.join(folder, "tune.csv")) as csv:
                        tunings[label] = sum(1 for _ in csv) - 2  # the header and the starting tuning
            for label, _ in builds:
                search = statistics.median(walls[label])
                cpu = statistics.median(cpus[label])
                runs = tunings[label] * frames
                print(f"| {name} | {frames:,} | {threads} | {label} | {tunings[label]:,} | {search:.3f} s | "
                      f"{tunings[label] / search:,.0f} | {cpu / runs * 1e9:.0f} ns |")


if __name__ == "__main__":
    main()
