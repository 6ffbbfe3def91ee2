"""What the Python tests share: the build's tool and data, and a run of the tool."""

import os
import pathlib
import subprocess

import pytest

SOURCE = pathlib.Path(os.environ.get("LUNAVEL_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
TRAJECTORIES = sorted((SOURCE / "tests" / "data" / "trajectories").glob("*.csv"))


def tool_path():
    path = os.environ.get("LUNAVEL_REPLAY")
    if not path:
        pytest.skip("LUNAVEL_REPLAY (the lunavel-replay to compare with) is not set; ctest sets it")
    return path


def run_tool(*args):
    """lunavel-replay with ARGS: (exit status, standard output, standard error)."""
    done = subprocess.run([tool_path(), *map(str, args)], capture_output=True, text=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


@pytest.fixture
def tool():
    return run_tool
