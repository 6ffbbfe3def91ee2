"""A progress bar on standard error, for a terminal."""

import sys
import time


class ProgressBar:
    def __init__(self, total, done=0, enabled=False, label="corpus", out=sys.stderr):
        self.total, self.done, self.failed = total, done, 0
        self.enabled, self.label, self.out = enabled, label, out
        self.start = time.monotonic()
        self.shown = False
        self._draw()

    def update(self, ok=True):
        self.done += 1
        self.failed += 0 if ok else 1
        self._draw()

    def _draw(self):
        if not self.enabled:
            return
        width = 30
        filled = width * self.done // max(self.total, 1)
        seconds = int(time.monotonic() - self.start)
        failed = f", {self.failed} failed" if self.failed else ""
        self.out.write(f"\r{self.label}: [{'#' * filled}{'.' * (width - filled)}] {self.done}/{self.total} "
                       f"captures{failed}, {seconds // 60:02d}:{seconds % 60:02d} ")
        self.out.flush()
        self.shown = True

    def finish(self):
        if self.enabled and self.shown:
            self.out.write("\n")
            self.out.flush()
