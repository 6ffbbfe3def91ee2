"""lunavel: the crop-window smoothing engine, and lunavel-replay's readers, replay, tuner and report, from Python.

    import lunavel
    frames = lunavel.read_capture("tests/data/trajectories/tree_crown_csrt.csv")
    results = lunavel.Engine(delay=0, tuning=lunavel.Tuning(holdRadius=8)).run(frames)
    results, figures = lunavel.replay(frames, lunavel.Tuning())

A corpus of captures on a Dask cluster: python3 -m lunavel corpus INPUTS... --out DIR (see docs/python.md).
"""

import os

import numpy as np

from . import _lunavel
from ._frames import FRAME_DTYPE, RESULT_DTYPE, REQUIRED_FIELDS, as_frames, frames
from ._tuning import KEYS, KeySpec, Tuning, as_tuning
from ._tune import tune

InputError = _lunavel.InputError
VideoError = _lunavel.VideoError
RunError = _lunavel.RunError
OutputError = _lunavel.OutputError
TuningError = _lunavel.TuningError
for _error in (InputError, VideoError, RunError, OutputError, TuningError):
    _error.__module__ = __name__

__all__ = [
    "Engine",
    "FRAME_DTYPE",
    "RESULT_DTYPE",
    "REQUIRED_FIELDS",
    "KEYS",
    "KeySpec",
    "Tuning",
    "as_frames",
    "frames",
    "read_capture",
    "replay",
    "tune",
    "video_built_in",
    "InputError",
    "VideoError",
    "RunError",
    "OutputError",
    "TuningError",
]


def video_built_in():
    """Whether this build reads videos (OpenCV)."""
    return _lunavel.video_built_in()


class Engine:
    """One smoothing engine, as a host drives it: the frames of one stream, in order.

    DELAY is the look-ahead in frames (delayNum; results come out that many frames late), STREAM_TYPE 1 repeats the
    newest buffered frame for frames whose recordStatus is 0. TUNING is a Tuning, a dict of keys or the path of a
    tuning file (default: the built-in defaults).
    """

    def __init__(self, delay=0, stream_type=0, tuning=None):
        self._tuning = as_tuning(tuning)
        self._engine = _lunavel._Engine(_int("delay", delay), _int("stream_type", stream_type), self._tuning._t)

    @property
    def delay(self):
        return self._engine.delay

    @property
    def stream_type(self):
        return self._engine.stream_type

    @property
    def tuning(self):
        return self._tuning

    @property
    def buffer_length(self):
        """The frames the engine buffers and smooths over."""
        return self._engine.buffer_length

    def run(self, frames):
        """Every frame through the engine, in order: a RESULT_DTYPE array with one row per frame.

        FRAMES is anything as_frames takes. The rows are results.csv's: a row with a result (isResultValid) holds
        the result's frameIndex (DELAY frames back) and window; a row without one the given frame's frameIndex,
        NaN for the centre and 0 for the size. Rows whose event is 1 reset the engine, rows whose event is 2
        build it afresh (as a capture's log asks); neither gives a result row.
        """
        return self._engine.run(as_frames(frames))

    def step(self, frame):
        """One frame (a row of a frames array, or a mapping of field to value): its result row."""
        if isinstance(frame, np.void):
            batch = np.array([frame], dtype=frame.dtype)
        elif hasattr(frame, "keys"):
            batch = {name: [frame[name]] for name in frame.keys()}
        else:
            raise TypeError(f"a frame is a row of a frames array or a mapping; got {type(frame).__name__}")
        results = self.run(batch)
        if len(results) != 1:
            raise ValueError("step takes a frame, not a reset or a new engine (event 0)")
        return results[0]

    def reset(self):
        """Drops the frame history and the filter state, as the library's reset does."""
        self._engine.reset()

    def __repr__(self):
        return f"Engine(delay={self.delay}, stream_type={self.stream_type}, tuning={self._tuning!r})"


def _int(name, value):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} takes a whole number; got {type(value).__name__}")
    value = int(value)
    if not -(2**31) <= value < 2**31:
        raise ValueError(f"{name} = {value} does not fit 32 bits")
    return value


def _optional_int(name, value):
    return None if value is None else _int(name, value)


def read_capture(path, track=None):
    """A capture as lunavel-replay reads it, as a frames array (FRAME_DTYPE).

    PATH is a device log holding the library's lines or a CSV whose header names frame fields; with TRACK, a video
    in which the subject is tracked: "box=X,Y,W,H[@FRAME]" (CSRT from that box) or "faces". Besides frames a log
    may hold resets (event 1) and engine starts (event 2, with the creation values it shows).
    """
    frames_, _name, _format = _lunavel.read_capture(os.fspath(path), track)
    return frames_


def replay(frames, tuning=None, delay=None, stream_type=None):
    """The frames (or a capture's path) run as lunavel-replay runs them: (results, figures).

    RESULTS is a RESULT_DTYPE array, the rows of results.csv; FIGURES a dict of the summary's figures (held
    results, jitter, distances, holds) and the tuner's (insidePercent, longestAwayHold). DELAY and STREAM_TYPE
    default to a log's creation values, else 0.
    """
    if isinstance(frames, (str, os.PathLike)):
        frames = read_capture(frames)
    return _lunavel.replay(
        as_frames(frames),
        as_tuning(tuning)._t,
        _optional_int("delay", delay),
        _optional_int("stream_type", stream_type),
    )
