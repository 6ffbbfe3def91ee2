"""The corpus on a local cluster of two worker processes: a worker killed mid-run, a capture that cannot be read,
and a rerun into the same folder."""

import csv
import os
import pathlib
import signal
import subprocess
import sys
import time

import numpy as np
import psutil
import pytest

import lunavel
from conftest import TRAJECTORIES


def corpus(*args, **popen):
    command = [sys.executable, "-m", "lunavel", "corpus", *map(str, args)]
    return subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **popen)


def rows_of(out):
    with open(out / "corpus.csv", newline="") as table:
        return list(csv.DictReader(table))


def long_capture(path, frames):
    """A subject that walks and stands, FRAMES long."""
    t = np.arange(frames)
    rng = np.random.default_rng(7)
    x = 960 + 300 * np.sin(t / 500) * (t % 2000 < 1000) + rng.normal(0, 2, frames)
    y = 540 + 80 * np.cos(t / 700) + rng.normal(0, 2, frames)
    table = np.column_stack([x, y, np.full(frames, 400), np.full(frames, 300)])
    np.savetxt(path, table, fmt=["%.2f", "%.2f", "%d", "%d"], delimiter=",",
               header="centerPointX,centerPointY,cropWindowWidth,cropWindowHeight", comments="")


def worker_processes(parent):
    """The local cluster's worker processes: spawned children, not the resource tracker."""
    found = []
    for child in psutil.Process(parent).children(recursive=True):
        try:
            if "spawn_main" in " ".join(child.cmdline()):
                found.append(child)
        except psutil.NoSuchProcess:
            pass
    return found


def in_progress(out):
    folders = (out / "captures").glob("*") if (out / "captures").exists() else []
    return [f for f in folders if not (f / "capture.json").exists()]


def test_a_worker_killed_mid_run_loses_nothing_and_a_bad_capture_is_a_row(tmp_path):
    source = tmp_path / "walk.csv"
    long_capture(source, 250_000)
    inputs = tmp_path / "inputs"
    inputs.mkdir()
    for n in range(8):
        (inputs / f"walk{n}.csv").symlink_to(source)
    bad = inputs / "broken.csv"
    bad.write_text("centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n1,2,3,4\n1,2,three,4\n")
    out = tmp_path / "out"

    run = corpus(inputs, "--out", out, "--workers", 2)
    killed = None
    deadline = time.monotonic() + 60
    while killed is None and run.poll() is None and time.monotonic() < deadline:
        workers = worker_processes(run.pid)
        # Both workers busy with a capture each: whichever dies, it dies in the middle of one.
        if len(workers) == 2 and len(in_progress(out)) >= 2:
            killed = workers[0]
            killed.send_signal(signal.SIGKILL)
        time.sleep(0.01)
    stdout, stderr = run.communicate(timeout=120)
    assert killed is not None, "no moment with both workers busy: " + stderr

    assert run.returncode == 1, stderr
    assert str(bad) in stderr and "1 capture(s) failed" in stderr
    rows = rows_of(out)
    assert sorted(row["path"] for row in rows) == sorted(str(p) for p in inputs.iterdir())
    with pytest.raises(lunavel.InputError) as raised:
        lunavel.read_capture(bad)
    for row in rows:
        if row["path"] == str(bad):
            assert (row["status"], row["error"]) == ("failed", str(raised.value))
        else:
            assert row["status"] == "ok" and row["frames"] == "250000", row
    # Every capture's outputs are whole: the same capture gives the same bytes, and no temporary is left.
    results = {(out / "captures" / row["capture"] / "results.csv").read_bytes() for row in rows if row["status"] == "ok"}
    assert len(results) == 1
    assert not [p for p in out.rglob("*") if ".tmp-" in p.name]
    assert (out / "index.html").read_text().count("report.html") == 8


def test_a_rerun_redoes_only_what_is_missing_or_incomplete(tmp_path):
    out = tmp_path / "out"
    listing = tmp_path / "captures.list"
    listing.write_text("# the shipped trajectories\n" + "".join(f"{p}\n" for p in TRAJECTORIES))
    first = corpus(listing, "--out", out, "--workers", 2)
    _, stderr = first.communicate(timeout=120)
    assert first.returncode == 0, stderr
    rows = {row["capture"]: row for row in rows_of(out)}
    kept, no_report, torn = (out / "captures" / name for name in sorted(rows))
    (no_report / "report.html").unlink()
    done = (torn / "capture.json").read_text()
    (torn / "capture.json").write_text(done[: len(done) // 2])
    stamps = {p: p.stat().st_mtime_ns for p in kept.iterdir()}

    again = corpus(listing, "--out", out, "--workers", 2)
    stdout, stderr = again.communicate(timeout=120)
    assert again.returncode == 0, stderr
    assert "1 of 3 captures already done" in stdout
    assert {p: p.stat().st_mtime_ns for p in kept.iterdir()} == stamps
    assert (no_report / "report.html").exists() and (torn / "capture.json").read_text() == done
    assert rows_of(out) == list(rows.values())

    # Other settings are another run: everything is redone.
    tuning = tmp_path / "b.xml"
    lunavel.Tuning(holdRadius=8).save(tuning)
    third = corpus(listing, "--out", out, "--workers", 2, "--compare-tuning", tuning)
    stdout, stderr = third.communicate(timeout=120)
    assert third.returncode == 0, stderr
    assert "already done" not in stdout
    assert all(row["b.heldPercent"] for row in rows_of(out))


def test_the_index_puts_the_worst_first_and_names_what_changed_most():
    from lunavel import _corpus_index, _lunavel

    rule = _lunavel.tune_rule()

    def row(name, inside, away=0, distance=1.0, status="ok", held=(50.0, 50.0)):
        a = {"insidePercent": 100.0, "longestAwayHold": 0, "heldPercent": held[0], "meanDistance": 1.0}
        b = {"insidePercent": inside, "longestAwayHold": away, "heldPercent": held[1], "meanDistance": distance}
        return {"capture": name, "path": name, "track": None, "status": status, "error": "bad" if status != "ok" else "",
                "frames": 10, "figures_a": a, "figures_b": b}

    rows = [row("fine", 100.0), row("far", 100.0, distance=9.0), row("away", 100.0, away=rule["maxAway"] + 1),
            row("outside", 90.0), row("broken", 0.0, status="failed")]
    order = [r["capture"] for r in _corpus_index.worst_first(rows, True, rule)]
    assert order == ["broken", "outside", "away", "far", "fine"]
    moved = _corpus_index.changed_most(row("x", 100.0, distance=4.0, held=(50.0, 80.0)), ["heldPercent", "meanDistance"])
    assert [name for name, _, _ in moved] == ["meanDistance", "heldPercent"]
    page = _corpus_index.index_html(_corpus_index.worst_first(rows, True, rule), True, ["meanDistance"], rule, "A", "B")
    assert page.index(">broken<") < page.index(">outside<") < page.index(">fine<")
    assert "meanDistance 1 &rarr; 9" in page
    assert "captures/fine/report.html" in page and "captures/broken/report.html" not in page
