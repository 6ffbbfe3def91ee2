"""lunavel.Tuning: the engine's tuning, on the library's own key table."""

import collections
import os

from . import _lunavel
from ._files import write_atomic

KeySpec = collections.namedtuple("KeySpec", "name type default low high meaning")
KeySpec.__doc__ = """One tuning key: its name as in the tuning file (nested elements joined by '.'), its Python type,
its default (None for a buffer length, whose default the engine's delay chooses: 2 x delay + 1, or 5 without
delay), the range that checks offer (None for text) and what it does."""

KEYS = {entry["name"]: KeySpec(**entry) for entry in _lunavel.tuning_keys()}


def _flattened(values, prefix=""):
    out = {}
    for name, value in values.items():
        name = prefix + str(name)
        if isinstance(value, dict):
            out.update(_flattened(value, name + "."))
        else:
            out[name] = value
    return out


class Tuning:
    """The values an engine works by: every key of the tuning file, at its default unless set.

    Tuning(staticThres=10, holdRadius=8) sets keys by their names in the tuning file; a nested key is named with a
    dot (Tuning(**{"smoothBufferLen.noDelay": 9})) or given as a dict (Tuning(smoothBufferLen={"noDelay": 9})).
    Tuning.from_file(path) reads a tuning file as the engine does. Values read as t["staticThres"] or
    t.staticThres; a buffer length that nobody set reads None (the engine's default for its delay).
    """

    __slots__ = ("_t",)
    KEYS = KEYS

    def __init__(self, values=None, /, **keys):
        self._t = _lunavel._Tuning()
        self._update(values, keys)

    def _update(self, values, keys):
        merged = dict(values or {})
        merged.update(keys)
        for name, value in _flattened(merged).items():
            self._t.set(name, value)

    @classmethod
    def _wrap(cls, inner):
        tuning = cls.__new__(cls)
        tuning._t = inner
        return tuning

    @classmethod
    def from_file(cls, path, /, **keys):
        """The tuning file at PATH, read as the engine reads it, with KEYS set over it."""
        tuning = cls._wrap(_lunavel._Tuning.from_file(os.fspath(path)))
        tuning._update(None, keys)
        return tuning

    def replace(self, values=None, /, **keys):
        """A copy with KEYS set."""
        tuning = Tuning._wrap(self._t.copy())
        tuning._update(values, keys)
        return tuning

    @property
    def path(self):
        """The tuning file it was read from, or None."""
        return self._t.path or None

    def __getitem__(self, name):
        return self._t.get(name)

    def __getattr__(self, name):
        if name in KEYS:
            return self._t.get(name)
        raise AttributeError(f"Tuning has no attribute {name!r}; its keys are {', '.join(KEYS)}")

    def __setattr__(self, name, value):
        if name == "_t":
            object.__setattr__(self, name, value)
        else:
            raise AttributeError("a Tuning does not change; replace(**keys) gives one with other values")

    def keys(self):
        return KEYS.keys()

    def __iter__(self):
        return iter(KEYS)

    def __len__(self):
        return len(KEYS)

    def __contains__(self, name):
        return name in KEYS

    def to_dict(self):
        return {name: self._t.get(name) for name in KEYS}

    def __eq__(self, other):
        return isinstance(other, Tuning) and self.to_dict() == other.to_dict()

    def __hash__(self):
        return hash(tuple(self.to_dict().items()))

    def __repr__(self):
        changed = {
            name: value for name, value in self.to_dict().items() if value != KEYS[name].default
        }
        inner = ", ".join(f"{name!r}: {value!r}" for name, value in changed.items())
        head = f"Tuning.from_file({self.path!r}" if self.path else "Tuning("
        if self.path:
            return head + (f", **{{{inner}}})" if inner else ")")
        return head + (f"{{{inner}}})" if inner else ")")

    def to_xml(self):
        """A tuning file holding every key (a buffer length left to the delay stays out)."""
        return self._t.xml()

    def save(self, path):
        """Writes to_xml() to PATH, through a temporary file in the same folder renamed into place."""
        write_atomic(path, self.to_xml())

    def __reduce__(self):
        return (Tuning._wrap, (self._t,))


def as_tuning(tuning):
    """None (the defaults), a Tuning, a dict of keys or the path of a tuning file, as a Tuning."""
    if tuning is None:
        return Tuning()
    if isinstance(tuning, Tuning):
        return tuning
    if isinstance(tuning, dict):
        return Tuning(tuning)
    if isinstance(tuning, (str, os.PathLike)):
        return Tuning.from_file(tuning)
    raise TypeError(f"a tuning is a Tuning, a dict of keys or a tuning file's path; got {type(tuning).__name__}")
