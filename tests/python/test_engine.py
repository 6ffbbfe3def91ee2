"""The module returns what the library returns: the tool's results.csv, row for row and bit for bit."""

import numpy as np
import pytest

import lunavel
from conftest import TRAJECTORIES


def read_results_csv(path):
    """results.csv as a RESULT_DTYPE array: an empty centre is NaN, an empty size 0, as the module has them."""
    lines = path.read_text().splitlines()
    assert lines[0].split(",") == list(lunavel.RESULT_DTYPE.names)
    out = np.zeros(len(lines) - 1, lunavel.RESULT_DTYPE)
    for row, line in zip(out, lines[1:]):
        index, ret, valid, x, y, w, h = line.split(",")
        row["frameIndex"], row["ret"], row["isResultValid"] = int(index), int(ret), valid == "1"
        row["cropCenterX"] = np.float32(x) if x else np.nan
        row["cropCenterY"] = np.float32(y) if y else np.nan
        row["cropWindowWidth"], row["cropWindowHeight"] = int(w or 0), int(h or 0)
    return out


def assert_bitwise_equal(a, b):
    assert a.dtype == b.dtype and a.shape == b.shape
    for name in a.dtype.names:
        assert a[name].tobytes() == b[name].tobytes(), name


OPT_IN = {"holdRadius": 8.0, "resetOnLost": 1}


@pytest.mark.parametrize("capture", TRAJECTORIES, ids=lambda p: p.stem)
@pytest.mark.parametrize("keys", [{}, OPT_IN], ids=["default", "opt-in"])
@pytest.mark.parametrize("delay", [0, 3])
def test_engine_and_replay_match_the_tool(tool, tmp_path, capture, keys, delay):
    tuning = lunavel.Tuning(keys)
    tuning_file = tmp_path / "tuning.xml"
    tuning.save(tuning_file)
    status, _, err = tool("--input", capture, "--tuning", tuning_file, "--delay", delay, "--out", tmp_path / "out")
    assert status == 0, err
    expected = read_results_csv(tmp_path / "out" / "results.csv")

    frames = lunavel.read_capture(capture)
    assert_bitwise_equal(lunavel.Engine(delay=delay, tuning=tuning).run(frames), expected)
    assert_bitwise_equal(lunavel.Engine(delay=delay, tuning=tuning_file).run(frames), expected)
    results, figures = lunavel.replay(frames, tuning, delay=delay)
    assert_bitwise_equal(results, expected)
    assert figures["frames"] == len(frames) and figures["results"] == expected["isResultValid"].sum()


def test_step_by_step_equals_run_and_reset_starts_afresh():
    frames = lunavel.read_capture(TRAJECTORIES[0])
    engine = lunavel.Engine(delay=2)
    stepped = np.array([engine.step(frame) for frame in frames], dtype=lunavel.RESULT_DTYPE)
    assert_bitwise_equal(stepped, lunavel.Engine(delay=2).run(frames))
    engine.reset()
    assert_bitwise_equal(engine.run(frames[:20]), lunavel.Engine(delay=2).run(frames[:20]))


def test_frames_from_columns_take_the_readers_defaults():
    frames = lunavel.read_capture(TRAJECTORIES[1])
    columns = {name: frames[name] for name in ("centerPointX", "centerPointY", "cropWindowWidth", "cropWindowHeight")}
    converted = lunavel.as_frames(columns)
    assert list(converted["frameIndex"]) == list(range(len(frames)))
    assert set(converted["eisOutputWidth"]) == {1920}
    for name in columns:
        assert converted[name].tobytes() == frames[name].tobytes()
    # Another field order and wider types give the same records.
    wide = {name: frames[name].astype(np.float64) for name in reversed(frames.dtype.names)}
    assert_bitwise_equal(lunavel.as_frames(wide), frames)


def test_tuning_model():
    assert list(lunavel.KEYS)[:2] == ["smoothBufferLen.delay", "smoothBufferLen.noDelay"]
    default = lunavel.Tuning()
    assert default["staticThres"] == lunavel.KEYS["staticThres"].default == 20.0
    assert default["smoothBufferLen.noDelay"] is None  # the delay chooses it
    assert lunavel.Engine(delay=2).buffer_length == 5 and lunavel.Engine(delay=4).buffer_length == 9
    nested = lunavel.Tuning(smoothBufferLen={"noDelay": 9}, gaussianSigma=3)
    assert nested == lunavel.Tuning(**{"smoothBufferLen.noDelay": 9, "gaussianSigma": 3.0})
    assert nested.gaussianSigma == 3.0 and nested.replace(gaussianSigma=4).gaussianSigma == 4.0
    assert lunavel.Engine(tuning=nested).buffer_length == 9


def test_tuning_round_trips_through_its_file_and_pickle(tmp_path):
    import pickle

    tuning = lunavel.Tuning(staticThres=0.1, gaussianSigma=2.7, dumpFilePath=" /x y/ ", resetOnLost=1)
    path = tmp_path / "t.xml"
    tuning.save(path)
    again = lunavel.Tuning.from_file(path)
    assert again == tuning and again.path == str(path)
    assert again.staticThres == float(np.float32(0.1))
    assert pickle.loads(pickle.dumps(again)) == again
    assert lunavel.Tuning.from_file(path, staticThres=3)["staticThres"] == 3.0


def test_a_tracked_video_reads_as_the_tool_tracks_it(tool, tmp_path):
    import os
    import subprocess

    maker = os.environ.get("LUNAVEL_TEST_VIDEO")
    if not maker or not lunavel.video_built_in():
        pytest.skip("no video support in this build")
    video = tmp_path / "square.avi"
    box = subprocess.run([maker, "make", video, "24"], check=True, capture_output=True, text=True).stdout.strip()
    status, _, err = tool("--video", video, "--track", box, "--out", tmp_path / "out")
    assert status == 0, err
    frames = lunavel.read_capture(video, track=box)
    assert_bitwise_equal(frames, lunavel.read_capture(tmp_path / "out" / "trajectory.csv"))
    assert_bitwise_equal(lunavel.Engine().run(frames), read_results_csv(tmp_path / "out" / "results.csv"))


@pytest.mark.parametrize("log", ["threadtime_one_engine", "brief_delay2"])
def test_a_device_log_replays_as_the_tool_replays_it(tool, tmp_path, log):
    from conftest import SOURCE

    path = SOURCE / "tests" / "fuzz" / "corpus" / "log" / log
    status, _, err = tool("--input", path, "--out", tmp_path / "out")
    assert status == 0, err
    frames = lunavel.read_capture(path)
    starts = frames[frames["event"] == 2]
    assert len(starts) >= 1 and starts["delayNum"][0] >= 0  # the engine's creation values, as the log shows them
    results, figures = lunavel.replay(frames)
    assert_bitwise_equal(results, read_results_csv(tmp_path / "out" / "results.csv"))
    assert figures["frames"] == (frames["event"] == 0).sum()
