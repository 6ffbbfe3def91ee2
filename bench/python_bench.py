"""Benchmarks of the Python module (bench/python.sh runs this with the paths of a build):

1. Engine.run over a million frames, against lunavel-replay's replay of the same frames (as a CSV), and
   lunavel.replay (the tool's runner on frames in memory);
2. a corpus of synthetic videos on 1, 2, 4 and 8 workers of a local cluster;
3. the same corpus through a dask-scheduler and dask-worker processes started apart.

Prints Markdown tables. Not part of the tests.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import numpy as np

import lunavel
from lunavel import corpus


def walking_subject(n):
    """The benchmark's stream: stands, pans, stands, pans back, with a pixel or two of tracker jitter."""
    t = np.arange(n)
    phase = t % 240
    rng = np.random.default_rng(1)
    x = np.where(phase < 60, 0, np.where(phase < 120, (phase - 60) * 12, np.where(phase < 180, 720,
                                                                              720 - (phase - 180) * 12)))
    frames = lunavel.frames(n)
    frames["trackingInputWidth"], frames["trackingInputHeight"] = 1280, 720
    frames["eisOutputWidth"], frames["eisOutputHeight"] = 1728, 972
    frames["centerPointX"] = 280 + x + rng.normal(0, 1, n)
    frames["centerPointY"] = 360 + rng.normal(0, 1, n)
    frames["cropWindowWidth"], frames["cropWindowHeight"] = 480, 270
    return frames


def timed(f, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def engine_vs_tool(tool, frames_count, repeat, work):
    frames = walking_subject(frames_count)
    csv_path = os.path.join(work, "million.csv")
    names = [n for n in lunavel.FRAME_DTYPE.names if n not in ("event", "delayNum", "platform", "streamType")]
    with open(csv_path, "w") as out:
        out.write(",".join(names) + "\n")
        np.savetxt(out, np.column_stack([frames[n] for n in names]), delimiter=",",
                   fmt=["%d" if frames.dtype[n].kind == "i" else "%.9g" for n in names])
    engine = timed(lambda: lunavel.Engine(delay=2).run(frames), repeat)
    replay = timed(lambda: lunavel.replay(frames, delay=2), repeat)
    read = timed(lambda: lunavel.read_capture(csv_path), repeat)
    out = os.path.join(work, "tool-out")
    whole = timed(lambda: subprocess.run([tool, "--input", csv_path, "--delay", "2", "--out", out], check=True,
                                         stdout=subprocess.DEVNULL), repeat)
    results = lunavel.Engine(delay=2).run(frames)
    per = 1e9 / frames_count
    print(f"\n{frames_count:,} frames, delay 2, default tuning (median of {repeat}):\n")
    print("| what | s | ns/frame |\n|---|---|---|")
    for label, seconds in [
        ("Engine.run (frames in memory, GIL released, per-frame log lines skipped)", engine),
        ("lunavel.replay (the tool's runner and figures, frames in memory, lines skipped)", replay),
        ("lunavel.read_capture of the CSV (the tool's reader)", read),
        ("lunavel-replay --input CSV (read, replay with its log lines formatted, write results.csv, plot, report)",
         whole),
    ]:
        print(f"| {label} | {seconds:.3f} | {seconds * per:.0f} |")
    assert results["isResultValid"].sum() == frames_count - 2


def make_videos(maker, count, frames, folder):
    os.makedirs(folder, exist_ok=True)
    listing = os.path.join(folder, "videos.list")
    with open(listing, "w") as out:
        for n in range(count):
            path = os.path.join(folder, f"video{n:02d}.avi")
            box = subprocess.run([maker, "make", path, str(frames)], check=True, capture_output=True,
                                 text=True).stdout.strip()
            out.write(f"video{n:02d}.avi {box}\n")
    return listing


def run_corpus_on(scheduler, listing, out):
    captures = corpus.collect([listing])
    settings = {"tuning_a": lunavel.Tuning(), "label_a": "", "tuning_b": lunavel.Tuning(holdRadius=8),
                "label_b": "B", "delay": None, "stream_type": None}
    start = time.perf_counter()
    rows = corpus.run_corpus(captures, out, settings, scheduler=scheduler, progress=False, log=open(os.devnull, "w"))
    seconds = time.perf_counter() - start
    assert all(row["status"] == "ok" for row in rows), [row["error"] for row in rows]
    return seconds, sum(row["frames"] for row in rows)


def local_cluster_runs(listing, workers, work, repeat):
    from distributed import LocalCluster

    figures = []
    for n in workers:
        times = []
        with LocalCluster(n_workers=n, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
            for r in range(repeat):
                seconds, frames = run_corpus_on(cluster.scheduler_address, listing,
                                                os.path.join(work, f"local-{n}-{r}"))
                times.append(seconds)
        figures.append((n, statistics.median(times), frames))
    return figures


def separate_process_runs(listing, workers, work, repeat):
    env = dict(os.environ)
    figures = []
    for n in workers:
        scheduler_file = os.path.join(work, f"scheduler-{n}.json")
        scheduler = subprocess.Popen(["dask-scheduler", "--scheduler-file", scheduler_file, "--port", "0",
                                      "--dashboard-address", ":0", "--no-show"], env=env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = []
        try:
            while not os.path.exists(scheduler_file):
                time.sleep(0.1)
            started = [subprocess.Popen(["dask-worker", "--scheduler-file", scheduler_file, "--nworkers", "1",
                                         "--nthreads", "1", "--no-dashboard"], env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL) for _ in range(n)]
            from distributed import Client

            with Client(scheduler_file=scheduler_file) as client:
                client.wait_for_workers(n)
                address = client.scheduler.address
            times = []
            for r in range(repeat):
                seconds, frames = run_corpus_on(address, listing, os.path.join(work, f"apart-{n}-{r}"))
                times.append(seconds)
            figures.append((n, statistics.median(times), frames))
        finally:
            for process in started + [scheduler]:
                process.terminate()
            for process in started + [scheduler]:
                process.wait()
    return figures


def print_scaling(title, figures):
    one = figures[0][1]
    print(f"\n{title}:\n")
    print("| workers | s | frames/s | speed-up | of linear |\n|---|---|---|---|---|")
    for n, seconds, frames in figures:
        print(f"| {n} | {seconds:.2f} | {frames / seconds:.0f} | {one / seconds:.2f} | {one / seconds / n:.2f} |")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True, help="lunavel-replay")
    parser.add_argument("--video-maker", help="replay_test_video (videos are skipped without it)")
    parser.add_argument("--frames", type=int, default=1_000_000)
    parser.add_argument("--videos", type=int, default=16)
    parser.add_argument("--video-frames", type=int, default=100)
    parser.add_argument("--workers", default="1,2,4,8")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each engine figure (the median is shown)")
    parser.add_argument("--corpus-repeat", type=int, default=1, help="runs of each corpus figure")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="lunavel-python-bench-")
    try:
        print(f"machine: {os.uname().machine}, {os.cpu_count()} CPUs; Python {sys.version.split()[0]}, "
              f"numpy {np.__version__}")
        engine_vs_tool(args.tool, args.frames, args.repeat, work)
        if args.video_maker and lunavel.video_built_in():
            listing = make_videos(args.video_maker, args.videos, args.video_frames, os.path.join(work, "videos"))
            workers = [int(n) for n in args.workers.split(",")]
            what = (f"{args.videos} videos of {args.video_frames} frames (320x240, a tracked square), tuning A the "
                    f"defaults and B holdRadius 8, median of {args.corpus_repeat}")
            print_scaling(f"Corpus, local cluster (LocalCluster, processes), {what}",
                          local_cluster_runs(listing, workers, work, args.corpus_repeat))
            print_scaling(f"Corpus, dask-scheduler and dask-worker processes started apart, {what}",
                          separate_process_runs(listing, workers, work, args.corpus_repeat))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
