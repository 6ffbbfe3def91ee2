"""lunavel.tune: lunavel-replay --tune's search, from Python."""

import csv
import dataclasses
import io
import os

import numpy as np

from . import _lunavel
from ._frames import as_frames
from ._tuning import Tuning, as_tuning


@dataclasses.dataclass
class TuneResult:
    """What the search recommends and why: the tuning, its file as lunavel-replay --tune writes pq_smooth.xml,
    the tool's summary, every tuning tried (tune.csv's rows) and the recommendation's score."""

    tuning: Tuning
    xml: str
    summary: str
    trials: list
    score: dict
    unsatisfiable: list
    labels: list

    def __repr__(self):
        return f"TuneResult({len(self.trials)} tunings tried, recommended {self.tuning!r}, score {self.score})"


def _number(text):
    for kind in (int, float):
        try:
            return kind(text)
        except ValueError:
            pass
    return text


def _captures(captures):
    """(path, track) to read, or (name, frames)."""
    items = []
    for n, capture in enumerate(captures, 1):
        if isinstance(capture, (str, os.PathLike)):
            items.append((os.fspath(capture), None))
        elif isinstance(capture, tuple) and len(capture) == 2:
            items.append((os.fspath(capture[0]), capture[1]))
        else:
            items.append((f"frames-{n}", as_frames(capture)))
    return items


def _is(still, capture, item):
    if not isinstance(item[1], np.ndarray):
        if not isinstance(still, (str, os.PathLike, tuple)):
            return False
        path = os.fspath(still[0] if isinstance(still, tuple) else still)
        try:
            return os.path.samefile(path, item[0])
        except OSError:
            return path == item[0]
    return still is capture


def _still(still, captures, items):
    if still is None:
        return [True] * len(items)
    flags = [False] * len(items)
    for one in still:
        matches = [i for i, (capture, item) in enumerate(zip(captures, items)) if _is(one, capture, item)]
        if not matches:
            raise ValueError(f"still {one!r}: not one of the captures")
        for i in matches:
            flags[i] = True
    return flags


def tune(captures, still=None, delay=0, budget=None, tuning=None, max_away=None, per_axis=False, threads=None,
         stream_type=None):
    """Searches tunings over CAPTURES as lunavel-replay --tune does, with its objective: a TuneResult.

    CAPTURES are paths of device logs or CSVs, (video path, track request) pairs, or frames arrays. STILL lists those
    in which the subject stands (default: every capture counts as still and as moving). DELAY is the look-ahead
    the host allows (0 to 100), BUDGET the most tunings tried (default 4000), TUNING the tuning file (or Tuning)
    the search starts from, MAX_AWAY the longest hold with the subject outside the central half (default 5),
    PER_AXIS searches staticThres for x and y apart, THREADS defaults to one per core. On the same inputs the
    recommendation is lunavel-replay --tune's, byte for byte.
    """
    captures = list(captures)
    items = _captures(captures)
    flags = _still(still, captures, items)
    if tuning is not None:
        # A file the engine would not take is refused here by name; the tool warns and takes the defaults.
        tuning = as_tuning(tuning)._t
    out = _lunavel.tune(items, flags, tuning, delay, stream_type, budget, max_away, per_axis, threads)
    trials = [{k: _number(v) for k, v in row.items()} for row in csv.DictReader(io.StringIO(out["table"]))]
    return TuneResult(
        tuning=Tuning._wrap(_lunavel._Tuning.from_text(out["xml"])),
        xml=out["xml"],
        summary=out["summary"],
        trials=trials,
        score=out["score"],
        unsatisfiable=out["unsatisfiable"],
        labels=out["labels"],
    )


# ---- over a corpus, on a cluster


def _read_frames(capture):
    return _lunavel.read_capture(capture.path, capture.track)[0]


def _figures(frames, tuning_text, delay, stream_type):
    return _lunavel.capture_figures(frames, tuning_text, delay, stream_type)


def tune_corpus(captures, args, start, progress):
    """python3 -m lunavel corpus --tune: the captures read on the workers, then each round of the search spread
    over them as one task per (tuning, capture). Writes DIR/pq_smooth.xml and DIR/tune.csv; the recommendation is
    the local search's (lunavel.tune, lunavel-replay --tune) on the same captures."""
    import sys

    from ._files import write_atomic
    from ._cluster import connect
    from ._progress import ProgressBar

    unknown = [s for s in args.still if not any(_same(s, c.path) for c in captures)]
    if unknown:
        print(f"lunavel corpus: --still {unknown[0]}: not one of the captures", file=sys.stderr)
        return 2
    flags = [not args.still or any(_same(s, c.path) for s in args.still) for c in captures]
    client, cluster = connect(args.workers or os.cpu_count() or 1, args.scheduler)
    try:
        futures = [client.submit(_read_frames, c, pure=False) for c in captures]
        frames, failed = [], []
        for capture, future in zip(captures, futures):
            try:
                frames.append(future.result())
            except Exception as error:
                failed.append((capture, error))
        if failed:
            for capture, error in failed:
                print(f"lunavel corpus: {capture.path}: {error}", file=sys.stderr)
            print(f"lunavel corpus: --tune needs every capture; {len(failed)} could not be read", file=sys.stderr)
            return 1
        shared = client.scatter(frames, broadcast=True)
        delay = args.delay or 0
        bar = [None]

        def evaluate(tunings):
            tasks = [client.submit(_figures, capture, text, delay, args.stream_type, pure=False)
                     for text in tunings for capture in shared]
            if bar[0] is None or bar[0].done >= bar[0].total:
                bar[0] = ProgressBar(len(tasks), enabled=progress, label="tune round")
            results = []
            for task in tasks:
                results.append(task.result())
                bar[0].update()
            bar[0].finish()
            n = len(shared)
            return [results[i * n:(i + 1) * n] for i in range(len(tunings))]

        try:
            out = _lunavel.tune([(c.path, f) for c, f in zip(captures, frames)], flags,
                                start._t if args.tuning else None, delay, args.stream_type, args.budget,
                                None, False, None, evaluate)
        except ValueError as error:
            print(f"lunavel corpus: {error}", file=sys.stderr)
            return 2
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    write_atomic(os.path.join(args.out, "tune.csv"), out["table"])
    write_atomic(os.path.join(args.out, "pq_smooth.xml"), out["xml"])
    print(out["summary"], end="")
    print(f"\ntuning:  {os.path.join(args.out, 'pq_smooth.xml')}\ntunings: {os.path.join(args.out, 'tune.csv')}")
    return 0


def _same(a, b):
    try:
        return os.path.samefile(a, b)
    except OSError:
        return os.path.abspath(a) == os.path.abspath(b)
