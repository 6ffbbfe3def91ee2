"""Bad input raises an exception with the tool's message, never takes the interpreter down."""

import numpy as np
import pytest

import lunavel
from conftest import TRAJECTORIES


@pytest.mark.parametrize(
    "content",
    [
        "frameIndex,centerPointX,centerPointY,cropWindowWidth\n0,1,2,3\n",
        "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n1,2,3,4\n1,2,x,4\n",
        "centerPointX,centerPointY,cropWindowWidth,cropWindowHeight\n1,2,3\n",
        "not a log line of the library\n",
    ],
    ids=["missing-column", "bad-number", "short-row", "no-frames"],
)
def test_unreadable_captures_raise_the_tools_message(tool, tmp_path, content):
    capture = tmp_path / "capture.csv"
    capture.write_text(content)
    status, _, err = tool("--input", capture, "--out", tmp_path / "out")
    with pytest.raises(lunavel.InputError) as raised:
        lunavel.read_capture(capture)
    assert status == 1
    assert err.strip() == "lunavel-replay: " + str(raised.value)


def test_missing_capture(tmp_path):
    with pytest.raises(lunavel.InputError, match="missing.csv"):
        lunavel.read_capture(tmp_path / "missing.csv")


@pytest.mark.parametrize(
    "keys, error, match",
    [
        ({"nosuchKey": 1}, KeyError, "not a tuning key; the keys are smoothBufferLen.delay"),
        ({"staticThres": 5000}, ValueError, "out of its range, 0 to 1000"),
        ({"coordinate": 0.5}, ValueError, "a whole number"),
        ({"gaussianSigma": float("nan")}, ValueError, "a finite number"),
        ({"staticThres": "10"}, TypeError, "takes a number"),
        ({"dumpFilePath": 3}, TypeError, "takes a str"),
        ({"resetOnLost": True}, TypeError, "takes a number"),
    ],
)
def test_bad_tuning_keys(keys, error, match):
    with pytest.raises(error, match=match):
        lunavel.Tuning(keys)


@pytest.mark.parametrize(
    "content, error, match",
    [
        (None, FileNotFoundError, "No such file"),
        ("<Smooth><staticThres>1</Smooth>", lunavel.TuningError, "does not load as XML"),
        ("<Other><Smooth/></Other>", lunavel.TuningError, "no top-level <Smooth> element"),
    ],
    ids=["missing", "not-xml", "no-root"],
)
def test_bad_tuning_files(tmp_path, content, error, match):
    path = tmp_path / "tuning.xml"
    if content is not None:
        path.write_text(content)
    with pytest.raises(error, match=match):
        lunavel.Tuning.from_file(path)


def test_a_file_value_that_does_not_convert_keeps_the_default_as_in_the_engine(tmp_path):
    path = tmp_path / "tuning.xml"
    path.write_text("<Smooth><staticThres>many</staticThres><gaussianSigma>2.5</gaussianSigma></Smooth>")
    tuning = lunavel.Tuning.from_file(path)
    assert tuning.staticThres == 20.0 and tuning.gaussianSigma == 2.5


GOOD = lunavel.read_capture(TRAJECTORIES[0])


@pytest.mark.parametrize(
    "frames, error, match",
    [
        (np.zeros(3), TypeError, "structured array or a mapping"),
        ([1, 2, 3], TypeError, "structured array or a mapping"),
        (np.zeros((2, 2), GOOD.dtype), ValueError, "1-D"),
        ({"centerPointX": [1.0]}, ValueError, "lack the required columns centerPointY"),
        ({"centerPointX": [1], "centerPointY": [1], "cropWindowWidth": [1], "cropWindowHeight": [1, 2]},
         ValueError, "differ in length"),
        ({"centerPointX": ["a"], "centerPointY": [1], "cropWindowWidth": [1], "cropWindowHeight": [1]},
         TypeError, "must be numeric"),
        ({"centerPointX": [1], "centerPointY": [1], "cropWindowWidth": [1.5], "cropWindowHeight": [1]},
         ValueError, "whole numbers"),
        ({"centerPointX": [1], "centerPointY": [1], "cropWindowWidth": [2**40], "cropWindowHeight": [1]},
         ValueError, "outside int32"),
        ({"centerPointX": [1], "centerPointY": [1], "cropWindowWidth": [1], "cropWindowHeight": [1], "zoom": [1]},
         ValueError, "not frame fields: zoom"),
    ],
    ids=["plain-array", "list", "2-d", "required", "lengths", "text", "fraction", "overflow", "unknown"],
)
def test_bad_frames(frames, error, match):
    with pytest.raises(error, match=match):
        lunavel.Engine().run(frames)
    with pytest.raises(error, match=match):
        lunavel.replay(frames)


def test_bad_rows_and_engines():
    frames = GOOD.copy()
    frames["event"][5] = 7
    with pytest.raises(ValueError, match=r"frames\[5\]: event must be"):
        lunavel.Engine().run(frames)
    with pytest.raises(lunavel.RunError, match="no engine can be built for delayNum -1: the library refuses it"):
        lunavel.Engine(delay=-1)
    with pytest.raises(TypeError, match="whole number"):
        lunavel.Engine(delay=1.5)
    with pytest.raises(ValueError, match="does not fit 32 bits"):
        lunavel.Engine(stream_type=2**31)
    with pytest.raises(TypeError):
        lunavel.Engine(tuning=42)
    with pytest.raises(ValueError, match="--track wants box=X,Y,W,H"):
        lunavel.read_capture(TRAJECTORIES[0], track="box=1,2")


def test_an_engine_too_large_is_refused_by_name(tmp_path):
    path = tmp_path / "huge.xml"
    path.write_text("<Smooth><smoothBufferLen><noDelay>2000000000</noDelay></smoothBufferLen></Smooth>")
    with pytest.raises(lunavel.RunError, match="2000000000 frames"):
        lunavel.Engine(tuning=path)
    with pytest.raises(lunavel.RunError, match="buffer of 2000000000 frames"):
        lunavel.replay(GOOD, path)


def test_one_engine_shared_by_threads_serves_one_at_a_time():
    import threading

    engine = lunavel.Engine(delay=1)
    out = []
    threads = [threading.Thread(target=lambda: out.append(engine.run(GOOD))) for _ in range(4)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert len(out) == 4 and all(len(r) == len(GOOD) for r in out)
