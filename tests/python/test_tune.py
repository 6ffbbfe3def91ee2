"""lunavel.tune recommends what lunavel-replay --tune recommends on the same captures and settings."""

import pytest

import lunavel
from conftest import TRAJECTORIES


@pytest.mark.parametrize(
    "settings",
    [
        {"budget": 150},
        {"budget": 120, "delay": 2, "still": [1]},
        {"budget": 100, "max_away": 2, "start": {"staticThres": 10, "gaussianSigma": 3}},
    ],
    ids=["defaults", "delay-still", "start-file"],
)
def test_tune_gives_the_tools_recommendation(tool, tmp_path, settings):
    captures = [str(p) for p in TRAJECTORIES]
    args = ["--tune", "--budget", settings["budget"], "--out", tmp_path / "tool"]
    kwargs = {"budget": settings["budget"]}
    for capture in captures:
        args += ["--input", capture]
    if "delay" in settings:
        args += ["--delay", settings["delay"]]
        kwargs["delay"] = settings["delay"]
    if "still" in settings:
        kwargs["still"] = [captures[i] for i in settings["still"]]
        for path in kwargs["still"]:
            args += ["--still", path]
    if "max_away" in settings:
        args += ["--max-away", settings["max_away"]]
        kwargs["max_away"] = settings["max_away"]
    if "start" in settings:
        start = tmp_path / "start.xml"
        lunavel.Tuning(settings["start"]).save(start)
        args += ["--tuning", start]
        kwargs["tuning"] = start
    status, stdout, stderr = tool(*args)
    assert status == 0, stderr

    result = lunavel.tune(captures, **kwargs)
    assert result.xml == (tmp_path / "tool" / "pq_smooth.xml").read_text()
    assert stdout.startswith(result.summary)
    assert len(result.trials) == (tmp_path / "tool" / "tune.csv").read_text().count("\n") - 1
    assert result.tuning == lunavel.Tuning.from_file(tmp_path / "tool" / "pq_smooth.xml")
    if "start" in settings:
        # The same start handed over in memory is the same search.
        assert lunavel.tune(captures, **{**kwargs, "tuning": lunavel.Tuning(settings["start"])}).xml == result.xml
    # The same captures as frames arrays are the same search.
    frames = [lunavel.read_capture(c) for c in captures]
    still = [frames[captures.index(p)] for p in kwargs.get("still", [])] or None
    assert lunavel.tune(frames, **{**kwargs, "still": still}).xml == result.xml


@pytest.mark.parametrize(
    "kwargs, match",
    [
        ({"budget": 0}, "--budget must be from 1 to"),
        ({"delay": 101}, "--delay with --tune must be from 0 to 100"),
        ({"still": ["elsewhere.csv"]}, "not one of the captures"),
        ({"max_away": -1}, "--max-away must be 0 or more"),
    ],
)
def test_tune_refuses_what_the_tool_refuses(kwargs, match):
    with pytest.raises(ValueError, match=match):
        lunavel.tune(TRAJECTORIES, **kwargs)


def test_corpus_tune_on_a_cluster_gives_the_local_searchs_files(tool, tmp_path):
    import subprocess
    import sys

    still = str(TRAJECTORIES[1])
    args = ["--budget", 80, "--delay", 1]
    inputs = [a for p in TRAJECTORIES for a in ("--input", p)]
    status, _, stderr = tool("--tune", *inputs, "--still", still, *args, "--out", tmp_path / "tool")
    assert status == 0, stderr
    done = subprocess.run([sys.executable, "-m", "lunavel", "corpus", *map(str, TRAJECTORIES), "--tune", "--still",
                           still, *map(str, args), "--workers", "2", "--out", str(tmp_path / "corpus")],
                          capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    for name in ("pq_smooth.xml", "tune.csv"):
        assert (tmp_path / "corpus" / name).read_bytes() == (tmp_path / "tool" / name).read_bytes(), name
