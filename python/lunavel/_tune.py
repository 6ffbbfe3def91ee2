"""lunavel.tune: lunavel-replay --tune's search, from Python."""

import csv
import dataclasses
import io
import os
import tempfile

from . import _lunavel
from ._frames import as_frames
from ._tuning import Tuning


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
    items = []
    for capture in captures:
        if isinstance(capture, (str, os.PathLike)):
            items.append((os.fspath(capture), None))
        elif isinstance(capture, tuple) and len(capture) == 2:
            items.append((os.fspath(capture[0]), capture[1]))
        else:
            items.append(as_frames(capture))
    return items


def _is(still, capture, item):
    if isinstance(item, tuple):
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

    CAPTURES are paths of device logs or CSVs, (video path, track spec) pairs, or frames arrays. STILL lists those
    in which the subject stands (default: every capture counts as still and as moving). DELAY is the look-ahead
    the host allows (0 to 100), BUDGET the most tunings tried (default 4000), TUNING the tuning file (or Tuning)
    the search starts from, MAX_AWAY the longest hold with the subject outside the central half (default 5),
    PER_AXIS searches staticThres for x and y apart, THREADS defaults to one per core. On the same inputs the
    recommendation is lunavel-replay --tune's, byte for byte.
    """
    captures = list(captures)
    items = _captures(captures)
    flags = _still(still, captures, items)
    scratch = None
    if isinstance(tuning, Tuning):
        if tuning.path and tuning == Tuning.from_file(tuning.path):
            tuning = tuning.path
        else:
            scratch = tempfile.NamedTemporaryFile("w", suffix=".xml", delete=False)
            scratch.write(tuning.to_xml())
            scratch.close()
            tuning = scratch.name
    try:
        out = _lunavel.tune(items, flags, os.fspath(tuning) if tuning else "", delay, stream_type, budget,
                            max_away, per_axis, threads)
    finally:
        if scratch is not None:
            os.unlink(scratch.name)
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
