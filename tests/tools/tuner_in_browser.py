"""The live tuner of report.html in headless Chromium: the page's engine gives the tool's results.csv, row for row
and column for column, for the run's own tuning and for others set through window.tuner; a control change
redraws the figures and the plot; a pinned tuning stays beside; the downloaded pq_smooth.xml is the tuning the
library then loads; damaged data is said; a long capture shows its progress; the page asks for nothing but file:, data: and blob: URLs and logs no
error. Exits 77 (skipped) without Chromium or when the tool was built without the live tuner.

usage: tuner_in_browser.py LUNAVEL-REPLAY [--video-helper REPLAY_TEST_VIDEO] INPUT... (CSV trajectories or device
logs; the controls are tried on the last)
"""
import csv
import glob
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cdp  # noqa: E402

COLUMNS = ["frameIndex", "ret", "isResultValid", "cropCenterX", "cropCenterY", "cropWindowWidth",
           "cropWindowHeight"]
# Every opt-in key on, and the other keys away from their defaults.
OPT_IN = {"holdRadius": 12.5, "resetOnLost": 1, "trendSmoothing": 0.3, "followExit": 0.8}
OTHER = {"staticThres": 7.25, "gaussianSigma": 3, "smoothBufferLen.noDelay": 9, "smoothBufferLen.delay": 11}
ELEMENTS = {"smoothBufferLen.noDelay": ("smoothBufferLen", "noDelay"),
            "smoothBufferLen.delay": ("smoothBufferLen", "delay")}


class Failure(Exception):
    pass


def tuning_file(path, values):
    parts = ["<Smooth>"]
    lengths = {ELEMENTS[k][1]: v for k, v in values.items() if k in ELEMENTS}
    if lengths:
        parts.append("<smoothBufferLen>" + "".join("<%s>%s</%s>" % (k, v, k) for k, v in lengths.items()) +
                     "</smoothBufferLen>")
    parts += ["<%s>%s</%s>" % (k, v, k) for k, v in values.items() if k not in ELEMENTS]
    parts.append("</Smooth>")
    with open(path, "w") as out:
        out.write("".join(parts) + "\n")


def run_tool(tool, out, *arguments):
    subprocess.run([tool, "--out", out] + list(arguments), check=True, stdout=subprocess.DEVNULL)
    with open(os.path.join(out, "results.csv")) as rows:
        return list(csv.DictReader(rows))


def as_float32(value):
    return struct.unpack("f", struct.pack("f", float(value)))[0]


def compare(name, page, tool):
    """Fails on the first row and column where the page's results() differ from the tool's results.csv."""
    if len(page) != len(tool):
        raise Failure("%s: the page has %d rows, results.csv %d" % (name, len(page), len(tool)))
    for row, (mine, theirs) in enumerate(zip(page, tool)):
        for column in COLUMNS:
            text, value = theirs[column], mine[column]
            if text == "":
                same = value is None
            elif column.startswith("cropCenter"):
                same = value is not None and as_float32(text) == value
            else:
                same = value is not None and int(text) == value
            if not same:
                raise Failure("%s: row %d (frameIndex %s), column %s: page %r, results.csv %r"
                              % (name, row + 1, theirs["frameIndex"], column, value, text))


def page_url(folder):
    return "file://" + os.path.join(os.path.abspath(folder), "report.html")


def ready(browser):
    if browser.evaluate("window.tuner.ready") is not True:
        state = browser.evaluate("document.getElementById('tuner-state').textContent")
        raise Failure("the live tuner did not start: " + str(state))


def check_clean(browser, what):
    foreign = [u for u in browser.requests if not re.match(r"^(file|data|blob):", u)]
    if foreign:
        raise Failure("%s: the page asked for %s" % (what, ", ".join(foreign[:5])))
    if browser.errors:
        raise Failure("%s: errors in the page: %s" % (what, "; ".join(browser.errors[:5])))
    shown = browser.evaluate("(document.getElementById('page-errors') || {}).textContent || ''")
    if shown:
        raise Failure("%s: the page shows errors: %s" % (what, shown))


def snapshot(browser):
    return browser.evaluate("""({
        figures: Array.from(document.querySelectorAll('#tuner-figures tr')).map(r => r.textContent),
        plot: Array.from(document.querySelectorAll('#tuner-plot polyline')).map(p => p.getAttribute('points')),
        series: Array.from(document.querySelectorAll('#tuner-plot polyline')).map(p => p.dataset.series),
        columns: document.querySelectorAll('#tuner-figures tr:first-child th').length })""")


def exactness(browser, tool, work, trajectory):
    name = os.path.basename(trajectory)
    base = os.path.join(work, "default")
    default_rows = run_tool(tool, base, "--input", trajectory)
    opt_in = os.path.join(work, "opt-in.xml")
    tuning_file(opt_in, dict(OPT_IN, **OTHER))
    opt_rows = run_tool(tool, os.path.join(work, "opt-in"), "--input", trajectory, "--tuning", opt_in)
    delay_rows = run_tool(tool, os.path.join(work, "delay"), "--input", trajectory, "--tuning", opt_in,
                          "--delay", "3")

    # The run's own tuning, in the page the tool wrote for each.
    browser.open(page_url(base))
    ready(browser)
    compare(name + ", default tuning", browser.evaluate("tuner.results()"), default_rows)
    browser.open(page_url(os.path.join(work, "opt-in")))
    ready(browser)
    compare(name + ", opt-in keys from the file", browser.evaluate("tuner.results()"), opt_rows)

    # Other tunings set in the page of the default run.
    browser.open(page_url(base))
    ready(browser)
    values = json.dumps(dict(OPT_IN, **OTHER))
    browser.evaluate("tuner.setTuning(%s)" % values)
    compare(name + ", opt-in keys set in the page", browser.evaluate("tuner.results()"), opt_rows)
    browser.evaluate("tuner.setTuning({delayNum: 3})")
    compare(name + ", opt-in keys and delayNum 3", browser.evaluate("tuner.results()"), delay_rows)
    check_clean(browser, name)
    return base


def controls(browser, tool, work, base, trajectory):
    browser.open(page_url(base))
    ready(browser)
    keys = browser.evaluate("tuner.keys().map(k => k.name)")
    shown = browser.evaluate("Array.from(document.querySelectorAll('#tuner-controls tr[data-key]'))"
                             ".map(r => r.dataset.key)")
    missing = [k for k in keys + ["delayNum"] if k not in shown]
    if missing:
        raise Failure("no control for " + ", ".join(missing))

    before = snapshot(browser)
    # A change through the control itself, as a user types it.
    browser.evaluate("""(() => { const input = document.querySelector('#tuner-controls input[name=staticThres]');
        input.value = '3'; input.dispatchEvent(new Event('change')); return tuner.setTuning({}); })()""")
    after = snapshot(browser)
    if browser.evaluate("tuner.tuning().staticThres") != 3:
        raise Failure("the staticThres control did not set the tuning")
    if after["figures"][1:] == before["figures"][1:]:
        raise Failure("moving staticThres changed no figure")
    if after["plot"] == before["plot"]:
        raise Failure("moving staticThres did not redraw the plot")

    # Out of range: refused in the control, with the range shown, and the tuning left as it was.
    refused = browser.evaluate("""(() => { const input = document.querySelector('#tuner-controls input[name=holdRadius]');
        input.value = '-5'; input.dispatchEvent(new Event('change'));
        const row = input.closest('tr');
        return {refused: row.classList.contains('refused'), text: row.textContent,
                valid: input.checkValidity(), value: tuner.tuning().holdRadius}; })()""")
    if not refused["refused"] or refused["valid"] or refused["value"] != 0 or "0 to 1000" not in refused["text"]:
        raise Failure("an out-of-range holdRadius was not refused with its range shown: %r" % refused)
    try:
        browser.evaluate("tuner.setTuning({staticThres: 1e9})")
        raise Failure("setTuning took a staticThres out of its range")
    except cdp.PageError as error:
        if "range" not in str(error):
            raise Failure("setTuning refused staticThres 1e9 without saying why: %s" % error)

    # Pinned: the current tuning stays beside while the next is tried.
    pinned_figures = snapshot(browser)["figures"]
    browser.evaluate("tuner.pin(); tuner.setTuning({holdRadius: 40, resetOnLost: 1})")
    pinned = snapshot(browser)
    if pinned["columns"] != before["columns"] + 1:
        raise Failure("pinning added no column of figures (%d, then %d)" % (before["columns"], pinned["columns"]))
    if not any(s.startswith("pinned-") for s in pinned["series"]):
        raise Failure("the pinned tuning is not in the plot")
    column = [row for row in pinned["figures"]]
    if column == pinned_figures:
        raise Failure("the figures did not change beside the pinned ones")
    if browser.evaluate("tuner.pinnedTuning().staticThres") != 3:
        raise Failure("the pinned tuning is not the one pinned")

    # Download: the file the library loads gives the page's tuning and results.
    downloads = os.path.join(work, "downloads")
    for f in glob.glob(os.path.join(downloads, "*")):
        os.remove(f)
    browser.evaluate("document.getElementById('tuner-download').click()")
    path = os.path.join(downloads, "pq_smooth.xml")
    deadline = time.monotonic() + 30
    while not os.path.exists(path) and time.monotonic() < deadline:
        browser.pump(0.2)
    if not os.path.exists(path):
        raise Failure("the download button wrote no pq_smooth.xml")
    page_tuning = browser.evaluate("tuner.tuning()")
    page_rows = browser.evaluate("tuner.results()")
    reloaded = os.path.join(work, "reloaded")
    tool_rows = run_tool(tool, reloaded, "--input", trajectory, "--tuning", path)
    compare("the downloaded pq_smooth.xml", page_rows, tool_rows)
    with open(os.path.join(reloaded, "report.html")) as page:
        data = json.loads(re.search(r'id="tuner-data">(.*?)</script>', page.read(), re.S).group(1))
    loaded = data["runs"][0]["tuning"]
    for key, value in page_tuning.items():
        if key != "delayNum" and loaded[key] != value and not (loaded[key] is None and key.startswith("smooth")):
            raise Failure("pq_smooth.xml: the library loaded %s = %r, the page had %r" % (key, loaded[key], value))
    command = browser.evaluate("tuner.commandLine()")
    if "--tuning pq_smooth.xml" not in command or trajectory not in command:
        raise Failure("the command line does not replay the tuning: " + command)
    check_clean(browser, "controls")


def damaged(browser, base, work):
    with open(os.path.join(base, "report.html")) as page:
        text = page.read()
    cases = {
        "capture": re.sub(r'(id="tuner-capture">)[^<]{12}', r"\1TFlDQVAxCgAAAA", text, count=1),
        "data": text.replace('id="tuner-data">{', 'id="tuner-data">{{', 1),
    }
    for what, damaged_text in cases.items():
        folder = os.path.join(work, "damaged-" + what)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "report.html"), "w") as out:
            out.write(damaged_text)
        browser.open(page_url(folder))
        if browser.evaluate("window.tuner.ready") is not False:
            raise Failure("a page with damaged %s started its tuner" % what)
        said = browser.evaluate("(document.getElementById('tuner-damaged') || {}).textContent || ''")
        if "damaged" not in said:
            raise Failure("a page with damaged %s does not say so: %r" % (what, said))
    check_clean(browser, "damaged data")


def long_capture(browser, tool, work):
    """A capture of 60,000 frames replays in the worker and shows its progress while it does."""
    path = os.path.join(work, "long.csv")
    with open(path, "w") as out:
        out.write("frameIndex,centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n")
        for i in range(60000):
            out.write("%d,%d,%d,640,360\n" % (i, 900 + (i * 7) % 200, 500 + (i * 3) % 40))
    out = os.path.join(work, "long")
    run_tool(tool, out, "--input", path)
    browser.open(page_url(out))
    ready(browser)
    shown = browser.evaluate("""new Promise(resolve => {
        const seen = [];
        const timing = document.getElementById('tuner-timing');
        const watch = new MutationObserver(() => {
            if (!document.getElementById('tuner-progress').hidden) { seen.push(timing.textContent); }
        });
        watch.observe(timing, {childList: true, characterData: true, subtree: true});
        tuner.setTuning({staticThres: 5}).then(() => { watch.disconnect(); resolve(seen); });
    })""")
    if not any(text.startswith("replaying: ") for text in shown):
        raise Failure("a replay of 60,000 frames showed no progress: %r" % shown)
    tool_rows = run_tool(tool, os.path.join(work, "long-5"), "--input", path, "--tuning",
                         write_tuning(work, "static5.xml", {"staticThres": 5}))
    compare("60,000 frames, staticThres 5", browser.evaluate("tuner.results()"), tool_rows)
    check_clean(browser, "long capture")
    print("long capture: replayed in the worker with its progress shown")


def write_tuning(work, name, values):
    path = os.path.join(work, name)
    tuning_file(path, values)
    return path


def video(browser, tool, helper, work):
    """A tracked run with a second tuning: pinned from the start, drawn over the video and cut into two crops."""
    clip = os.path.join(work, "square.avi")
    made = subprocess.run([helper, "make", clip, "30"], capture_output=True, text=True)
    if made.returncode == 77:
        print("video: skipped, lunavel-replay was built without video")
        return
    made.check_returncode()
    other = os.path.join(work, "hold.xml")
    tuning_file(other, {"holdRadius": 4, "resetOnLost": 1})
    out = os.path.join(work, "video")
    rows = run_tool(tool, out, "--video", clip, "--track", made.stdout.strip(), "--compare-tuning", other)
    browser.open(page_url(out))
    ready(browser)
    compare("a tracked video", browser.evaluate("tuner.results()"), rows)
    if browser.evaluate("tuner.pinnedTuning() && tuner.pinnedTuning().holdRadius") != 4:
        raise Failure("the --compare-tuning run is not pinned beside the first")
    drawn = browser.evaluate("""new Promise(resolve => {
        const video = document.getElementById('tuner-video');
        const lit = id => { const c = document.getElementById(id);
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let n = 0; for (let i = 0; i < d.length; i += 4) { if (d[i] + d[i + 1] + d[i + 2] > 60) { ++n; } }
            return n; };
        const done = () => setTimeout(() => resolve({frame: lit('tuner-frame'), crop: lit('tuner-crop'),
            pinned: lit('tuner-crop-pinned'), caption: document.querySelector('#tuner-preview figure:nth-child(2) figcaption').textContent}), 200);
        const seek = () => { video.addEventListener('seeked', done, {once: true}); video.currentTime = 1.55; };
        if (video.readyState >= 2) { seek(); } else { video.addEventListener('loadeddata', seek, {once: true}); }
    })""")
    if not (drawn["frame"] and drawn["crop"] and drawn["pinned"]) or not drawn["caption"].startswith("frame 15"):
        raise Failure("the preview is not drawn: %r" % drawn)
    check_clean(browser, "video")
    print("video: pinned from the start, drawn, crops cut")


def main():
    arguments = sys.argv[1:]
    helper = None
    if "--video-helper" in arguments:
        at = arguments.index("--video-helper")
        helper = arguments[at + 1]
        del arguments[at:at + 2]
    tool, trajectories = arguments[0], arguments[1:]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("skipped: no chromium on this machine")
        return 77
    work = tempfile.mkdtemp(prefix="lunavel-tuner-")
    try:
        probe = os.path.join(work, "probe")
        run_tool(tool, probe, "--input", trajectories[0])
        with open(os.path.join(probe, "report.html")) as page:
            if 'id="tuner-data"' not in page.read():
                print("skipped: lunavel-replay was built without the live tuner")
                return 77
        downloads = os.path.join(work, "downloads")
        os.makedirs(downloads)
        browser = cdp.Browser(chromium, downloads)
        try:
            base = None
            for trajectory in trajectories:
                folder = os.path.join(work, os.path.splitext(os.path.basename(trajectory))[0])
                os.makedirs(folder)
                base = exactness(browser, tool, folder, trajectory)
                print("exact: %s" % os.path.basename(trajectory))
            controls(browser, tool, work, base, trajectories[-1])
            print("controls, pinning, download: ok")
            damaged(browser, base, work)
            print("damaged data: said")
            long_capture(browser, tool, work)
            if helper:
                video(browser, tool, helper, work)
        finally:
            browser.close()
    except (Failure, cdp.PageError, subprocess.CalledProcessError) as error:
        print("FAIL: %s" % error)
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("live tuner in %s: ok" % os.path.basename(chromium))
    return 0


if __name__ == "__main__":
    sys.exit(main())
