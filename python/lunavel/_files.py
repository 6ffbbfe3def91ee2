"""Every file the package writes goes through here."""

import os


def write_atomic(path, text):
    """TEXT under PATH, written to .NAME.tmp-PID beside it, synced and renamed: PATH is never half a file (and the
    tool's clean-up knows a killed writer's temporary by that name)."""
    folder, name = os.path.split(os.path.abspath(os.fspath(path)))
    temporary = os.path.join(folder, f".{name}.tmp-{os.getpid()}")
    try:
        with open(temporary, "w", encoding="utf-8", newline="") as out:
            out.write(text)
            out.flush()
            os.fsync(out.fileno())
        os.replace(temporary, path)
    except BaseException:
        if os.path.exists(temporary):
            os.unlink(temporary)
        raise
