"""cmake --install puts a package that Debian's interpreter imports from the prefix, with nothing from the build."""

import os
import pathlib
import subprocess
import sys

import pytest

from conftest import TRAJECTORIES


def test_installed_module_imports_from_its_prefix_and_runs(tmp_path):
    build = os.environ.get("LUNAVEL_BUILD_DIR")
    if not build:
        pytest.skip("LUNAVEL_BUILD_DIR (the build to install) is not set; ctest sets it")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--component", "python", "--prefix", prefix], check=True,
                   capture_output=True)
    packages = prefix / os.environ.get("LUNAVEL_PYTHON_INSTALL_DIR", "lib/python3/dist-packages")
    script = (
        "import lunavel, sys\n"
        "frames = lunavel.read_capture(sys.argv[1])\n"
        "results, figures = lunavel.replay(frames, lunavel.Tuning(holdRadius=8))\n"
        "print(lunavel.__file__)\n"
        "print(len(results), int(figures['results']))\n"
    )
    env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    env["PYTHONPATH"] = str(packages)
    done = subprocess.run([sys.executable, "-c", script, TRAJECTORIES[0]], env=env, cwd=tmp_path,
                          capture_output=True, text=True, check=True)
    where, counts = done.stdout.splitlines()
    assert pathlib.Path(where).is_relative_to(packages)
    assert counts == "270 230"
    import lunavel

    if lunavel.video_built_in():
        assert (pathlib.Path(where).parent / "lunavel-replay-video.so").is_file()
    assert subprocess.run([sys.executable, "-m", "lunavel", "corpus", "--help"], env=env, cwd=tmp_path,
                          capture_output=True).returncode == 0
