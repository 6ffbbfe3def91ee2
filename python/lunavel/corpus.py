"""A corpus of captures on Dask's distributed scheduler: every capture a task, nothing lost when a worker dies.

    python3 -m lunavel corpus INPUTS... --out DIR [--tuning A.xml] [--compare-tuning B.xml]
                                                [--workers N | --scheduler ADDRESS]

Each capture gets DIR/captures/ID/ with what lunavel-replay writes for it (results.csv, plot.svg, report.html, and
trajectory.csv for a tracked video) and capture.json, written last, which marks it done. DIR/corpus.csv holds one
row per capture, DIR/index.html every capture worst first. A rerun into the same DIR redoes only the captures whose
outputs are missing or incomplete, or were made with other settings.
"""

import argparse
import csv
import hashlib
import io
import json
import os
import shlex
import sys
import time

from . import _lunavel
from ._cluster import connect
from ._corpus_index import index_html, worst_first
from ._files import write_atomic
from ._progress import ProgressBar
from ._tuning import Tuning

VIDEO_SUFFIXES = {".mp4", ".avi", ".mkv", ".mov", ".webm", ".m4v", ".mpg", ".mpeg", ".wmv"}
CAPTURE_SUFFIXES = {".csv", ".log", ".txt"} | VIDEO_SUFFIXES
LIST_SUFFIX = ".list"
DONE_FILE = "capture.json"
OUTPUTS = ("results.csv", "plot.svg", "report.html")
FIGURES = list(_lunavel.figure_names())


class CorpusError(Exception):
    """An input that names no capture, a list file that does not read."""


# ---- what the inputs name


class Capture:
    """One capture of the corpus: a file, and for a video the track request."""

    def __init__(self, path, track=None):
        self.path = os.path.abspath(path)
        self.track = track
        stem = os.path.splitext(os.path.basename(self.path))[0] or "capture"
        digest = hashlib.sha1(f"{self.path}\0{track or ''}".encode()).hexdigest()[:8]
        self.id = f"{stem}-{digest}"

    @property
    def is_video(self):
        return os.path.splitext(self.path)[1].lower() in VIDEO_SUFFIXES

    def __repr__(self):
        return f"Capture({self.path!r}, track={self.track!r})"


def _read_list(path, default_track):
    captures = []
    folder = os.path.dirname(os.path.abspath(path))
    try:
        with open(path, encoding="utf-8") as lines:
            for number, line in enumerate(lines, 1):
                line = line.strip()
                if not line or line.startswith("#"):
                    continue
                try:
                    words = shlex.split(line)
                except ValueError as error:
                    raise CorpusError(f"{path}:{number}: {error}") from None
                if len(words) > 2:
                    raise CorpusError(f"{path}:{number}: a line holds a capture and at most its track request")
                captures.append(
                    Capture(os.path.join(folder, words[0]), words[1] if len(words) > 1 else default_track)
                )
    except OSError as error:
        raise CorpusError(f"{path}: {error.strerror}") from None
    return captures


def collect(inputs, default_track=None):
    """The captures that INPUTS name, each once, in order: files, folders (searched through, list files
    included) and list files (NAME.list: a capture per line, its track request after it, paths relative to the
    list)."""
    captures = []
    for item in inputs:
        if os.path.isdir(item):
            for folder, subfolders, files in os.walk(item):
                subfolders.sort()
                for name in sorted(files):
                    suffix = os.path.splitext(name)[1].lower()
                    path = os.path.join(folder, name)
                    if suffix == LIST_SUFFIX:
                        captures += _read_list(path, default_track)
                    elif suffix in CAPTURE_SUFFIXES and not name.startswith("."):
                        captures.append(Capture(path, default_track if suffix in VIDEO_SUFFIXES else None))
        elif item.endswith(LIST_SUFFIX):
            captures += _read_list(item, default_track)
        else:
            is_video = os.path.splitext(item)[1].lower() in VIDEO_SUFFIXES
            captures.append(Capture(item, default_track if is_video else None))
    unique = {}
    for capture in captures:
        unique.setdefault(capture.id, capture)
    return list(unique.values())


# ---- one capture, on a worker


def settings_key(settings):
    """What the outputs of a capture depend on besides the capture: a rerun with another key redoes it."""
    text = json.dumps(
        {
            "a": settings["tuning_a"].to_xml(),
            "b": settings["tuning_b"].to_xml() if settings["tuning_b"] else None,
            "delay": settings["delay"],
            "stream_type": settings["stream_type"],
        },
        sort_keys=True,
    )
    return hashlib.sha1(text.encode()).hexdigest()


def run_capture(capture, folder, settings):
    """The task: reads and runs CAPTURE, writes its outputs into FOLDER, and capture.json last. Returns the
    capture's row; a capture that fails is a row with its error, never an exception."""
    row = {"capture": capture.id, "path": capture.path, "track": capture.track, "key": settings_key(settings)}
    os.makedirs(folder, exist_ok=True)
    # Nothing of an earlier run may pass for this one's: its mark goes first, its outputs and dead temporaries next.
    done_file = os.path.join(folder, DONE_FILE)
    if os.path.exists(done_file):
        os.unlink(done_file)
    _lunavel.remove_stale_outputs(folder)
    try:
        if capture.is_video and not capture.track:
            raise CorpusError("a video needs a track request (--track, or after its name in a list file)")
        done = _lunavel.run_corpus_task(
            capture.path,
            capture.track,
            settings["tuning_a"]._t,
            settings["label_a"],
            settings["tuning_b"]._t if settings["tuning_b"] else None,
            settings["label_b"],
            settings["delay"],
            settings["stream_type"],
            folder,
        )
        row.update(status="ok", error="", frames=done["frames"], figures_a=done["figures_a"],
                   figures_b=done["figures_b"])
    except Exception as error:  # the capture's failure is its row
        row.update(status="failed", error=str(error) or type(error).__name__, frames=None, figures_a=None,
                   figures_b=None)
    write_atomic(done_file, json.dumps(row, indent=1, allow_nan=True))
    return row


def finished_row(capture, folder, key):
    """The row of a capture an earlier run finished with these settings, or None when it must be redone."""
    try:
        with open(os.path.join(folder, DONE_FILE), encoding="utf-8") as done:
            row = json.load(done)
    except (OSError, ValueError):
        return None
    if row.get("status") != "ok" or row.get("key") != key or row.get("path") != capture.path:
        return None
    if not all(os.path.isfile(os.path.join(folder, name)) for name in OUTPUTS):
        return None
    return row


# ---- the whole corpus


def corpus_csv(rows, compare):
    """One row per capture: where it is, its status, its frames and its figures under A (and B)."""
    out = io.StringIO()
    table = csv.writer(out, lineterminator="\n")
    header = ["capture", "path", "track", "status", "error", "frames", "report"]
    header += [f"a.{name}" for name in FIGURES]
    if compare:
        header += [f"b.{name}" for name in FIGURES]
    table.writerow(header)
    for row in rows:
        cells = [row["capture"], row["path"], row["track"] or "", row["status"], row["error"],
                 "" if row["frames"] is None else row["frames"],
                 f"captures/{row['capture']}/report.html" if row["status"] == "ok" else ""]
        for side in ("a", "b") if compare else ("a",):
            figures = row[f"figures_{side}"] or {}
            cells += [_number(figures.get(name)) for name in FIGURES]
        table.writerow(cells)
    return out.getvalue()


def _number(value):
    if value is None:
        return ""
    if float(value).is_integer():
        return str(int(value))
    return repr(float(value))


def run_corpus(captures, out, settings, workers=None, scheduler=None, progress=None, log=sys.stdout):
    """Runs every capture not finished yet; returns the rows of all captures, in the order given."""
    folders = {c.id: os.path.join(out, "captures", c.id) for c in captures}
    key = settings_key(settings)
    rows = {}
    for capture in captures:
        row = finished_row(capture, folders[capture.id], key)
        if row is not None:
            rows[capture.id] = row
    todo = [c for c in captures if c.id not in rows]
    if rows:
        print(f"corpus: {len(rows)} of {len(captures)} captures already done in {out}", file=log)
    bar = ProgressBar(len(captures), len(rows), enabled=progress)
    if todo and workers == 0:
        for capture in todo:
            rows[capture.id] = run_capture(capture, folders[capture.id], settings)
            bar.update(rows[capture.id]["status"] == "ok")
    elif todo:
        from distributed import as_completed

        client, cluster = connect(workers or os.cpu_count() or 1, scheduler)
        try:
            futures = {
                client.submit(run_capture, c, folders[c.id], settings, key=f"lunavel-capture-{c.id}-{key[:8]}",
                              pure=False): c
                for c in todo
            }
            for future in as_completed(futures):
                capture = futures[future]
                try:
                    rows[capture.id] = future.result()
                except Exception as error:  # the task's workers died, one after the other
                    rows[capture.id] = {"capture": capture.id, "path": capture.path, "track": capture.track,
                                        "status": "failed", "error": f"{type(error).__name__}: {error}",
                                        "frames": None, "figures_a": None, "figures_b": None}
                bar.update(rows[capture.id]["status"] == "ok")
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    bar.finish()
    return [rows[c.id] for c in captures]


def main(argv=None):
    parser = argparse.ArgumentParser(
        prog="python3 -m lunavel corpus",
        description="Runs a corpus of captures (device logs, CSVs, videos) on a Dask cluster: per capture what "
        "lunavel-replay writes, and corpus.csv and index.html over them all.",
    )
    parser.add_argument("inputs", nargs="+", metavar="INPUT",
                        help="a capture, a folder of captures, or a list file (NAME.list: a capture per line, "
                        "a video's track request after it)")
    parser.add_argument("--out", required=True, metavar="DIR", help="output folder")
    parser.add_argument("--tuning", metavar="A.xml", help="the tuning (default: the built-in defaults)")
    parser.add_argument("--compare-tuning", metavar="B.xml", help="a second tuning, run beside the first")
    parser.add_argument("--track", metavar="REQUEST",
                        help="what to track in videos that a list file gives no request for: box=X,Y,W,H[@FRAME] or faces")
    parser.add_argument("--delay", type=int, help="delayNum (default: a log's, else 0)")
    parser.add_argument("--stream-type", type=int, help="streamType (default: a log's, else 0)")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, metavar="N",
                       help="worker processes of a local cluster (default: one per core; 0: in this process)")
    where.add_argument("--scheduler", metavar="ADDRESS", help="an existing cluster's scheduler, tcp://HOST:PORT")
    parser.add_argument("--tune", action="store_true",
                        help="search tunings over the corpus instead (lunavel-replay --tune's search, each "
                        "round spread over the workers); writes DIR/pq_smooth.xml")
    parser.add_argument("--still", action="append", default=[], metavar="CAPTURE",
                        help="with --tune: the subject stands in this capture (repeatable)")
    parser.add_argument("--budget", type=int, metavar="N", help="with --tune: at most N tunings (default 4000)")
    parser.add_argument("--progress", action=argparse.BooleanOptionalAction, default=None,
                        help="a progress bar (default: when standard error is a terminal)")
    args = parser.parse_args(argv)
    if args.workers is not None and args.workers < 0:
        parser.error("--workers takes 0 or more")

    try:
        captures = collect(args.inputs, args.track)
        tuning_a = Tuning.from_file(args.tuning) if args.tuning else Tuning()
        tuning_b = Tuning.from_file(args.compare_tuning) if args.compare_tuning else None
    except (CorpusError, OSError, ValueError) as error:
        print(f"lunavel corpus: {error}", file=sys.stderr)
        return 2
    if not captures:
        print("lunavel corpus: the inputs name no capture", file=sys.stderr)
        return 2
    os.makedirs(args.out, exist_ok=True)
    progress = sys.stderr.isatty() if args.progress is None else args.progress

    if args.tune:
        from ._tune import tune_corpus

        return tune_corpus(captures, args, tuning_a, progress)

    settings = {"tuning_a": tuning_a, "label_a": args.tuning or "", "tuning_b": tuning_b,
                "label_b": args.compare_tuning or "", "delay": args.delay, "stream_type": args.stream_type}
    start = time.monotonic()
    rows = run_corpus(captures, args.out, settings, workers=args.workers, scheduler=args.scheduler,
                      progress=progress)
    compare = tuning_b is not None
    write_atomic(os.path.join(args.out, "corpus.csv"), corpus_csv(rows, compare))
    rule = _lunavel.tune_rule()
    write_atomic(os.path.join(args.out, "index.html"),
                 index_html(worst_first(rows, compare, rule), compare, FIGURES, rule,
                            args.tuning or "built-in defaults", args.compare_tuning))
    failed = [row for row in rows if row["status"] != "ok"]
    print(f"corpus: {len(rows) - len(failed)} of {len(rows)} captures ok in {time.monotonic() - start:.1f} s\n"
          f"table:  {os.path.join(args.out, 'corpus.csv')}\nindex:  {os.path.join(args.out, 'index.html')}")
    if failed:
        print(f"lunavel corpus: {len(failed)} capture(s) failed:", file=sys.stderr)
        for row in failed:
            print(f"  {row['path']}: {row['error']}", file=sys.stderr)
        return 1
    return 0
