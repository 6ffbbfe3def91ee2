"""The live tuner's speed in headless Chromium: a generated capture of N frames through lunavel-replay, then
setTuning() timed in the page (the replay in the worker, the figures, the plot and the preview redrawn), against
the native replay and summary of the same capture (lunavel-bench-replay). Not part of the tests: bench/tuner.sh
runs it.

usage: tuner_in_browser.py LUNAVEL-REPLAY LUNAVEL-BENCH-REPLAY WORK-DIR FRAMES...
"""
import os
import random
import re
import shutil
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "tools"))
import cdp  # noqa: E402

CHANGES = 21


def capture(path, frames):
    """A subject that wanders with tracker jitter, a frame without subject every 500."""
    rng = random.Random(7)
    x = 960.0
    with open(path, "w") as out:
        out.write("frameIndex,centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n")
        for i in range(frames):
            x = min(1700.0, max(200.0, x + rng.uniform(-3, 3)))
            if i % 500 == 499:
                out.write("%d,0,0,640,360\n" % i)
            else:
                out.write("%d,%.3f,%.3f,640,360\n" % (i, x, 540 + rng.uniform(-2, 2)))


def main():
    tool, native, work, counts = sys.argv[1], sys.argv[2], sys.argv[3], [int(n) for n in sys.argv[4:]]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    os.makedirs(work, exist_ok=True)
    browser = cdp.Browser(chromium)
    try:
        for frames in counts:
            csv_path = os.path.join(work, "capture-%d.csv" % frames)
            out = os.path.join(work, "out-%d" % frames)
            capture(csv_path, frames)
            start = time.monotonic()
            subprocess.run([tool, "--input", csv_path, "--out", out], check=True, stdout=subprocess.DEVNULL)
            tool_s = time.monotonic() - start
            size = os.path.getsize(os.path.join(out, "report.html"))
            start = time.monotonic()
            browser.open("file://" + os.path.abspath(os.path.join(out, "report.html")))
            ready = browser.evaluate("tuner.ready", timeout=600)
            load_s = time.monotonic() - start
            if ready is not True:
                print("%d frames: the page did not start" % frames)
                continue
            runs = 3 if frames > 100000 else CHANGES
            timing = browser.evaluate("""(async () => {
                const whole = [], engine = [];
                for (let i = 0; i < %d; ++i) {
                    const t = performance.now();
                    await tuner.setTuning({staticThres: i %% 2 ? 20 : 12.5});
                    whole.push(performance.now() - t);
                    engine.push(tuner.lastReplayMilliseconds());
                }
                return {whole, engine};
            })()""" % runs, timeout=1200)
            page_ms = statistics.median(timing["whole"])
            engine_ms = statistics.median(timing["engine"])
            line = subprocess.run([native, csv_path, str(runs)], check=True, capture_output=True, text=True).stdout
            formatted, refused = [float(m) for m in re.findall(r"median ([0-9.]+) ms", line)]
            print("%d frames: report.html %.1f MB, written in %.2f s, loaded and first replayed in %.2f s; setTuning "
                  "median %.1f ms (the worker's replay and figures %.1f ms); native replay and summary %.2f ms with "
                  "the lines formatted (page / native %.2f), %.2f ms with them refused (page / native %.1f)"
                  % (frames, size / 1e6, tool_s, load_s, page_ms, engine_ms, formatted, page_ms / formatted, refused,
                     page_ms / refused))
            if browser.errors:
                print("  errors in the page: " + "; ".join(browser.errors[:3]))
    finally:
        browser.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
