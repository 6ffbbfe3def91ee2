"""Frames in and out: any structured array or mapping of columns, as the engine's frame records."""

import numpy as np

from . import _lunavel

FRAME_DTYPE = _lunavel.FRAME_DTYPE
RESULT_DTYPE = _lunavel.RESULT_DTYPE

# The columns a frame cannot do without, as for the tool's CSV reader; the others default as there.
REQUIRED_FIELDS = ("centerPointX", "centerPointY", "cropWindowWidth", "cropWindowHeight")


def frames(n):
    """N frames numbered from 0 with the tool's default sizes (1920x1080), no subject and no EIS displacement."""
    n = int(n)
    if n < 0:
        raise ValueError(f"a frames array cannot have {n} rows")
    return _lunavel.frame_template(n)


def _columns(data):
    if isinstance(data, np.ndarray) and data.dtype.names is not None:
        if data.ndim != 1:
            raise ValueError(f"frames must be a 1-D array; got shape {data.shape}")
        return {name: data[name] for name in data.dtype.names}
    if hasattr(data, "keys") and hasattr(data, "__getitem__"):
        return {str(name): data[name] for name in data.keys()}
    raise TypeError(
        "frames must be a numpy structured array or a mapping of column names to arrays; got "
        + type(data).__name__
    )


def _integral(name, column, dtype):
    if column.dtype.kind == "b":
        raise TypeError(f"frames column {name} holds booleans; it takes whole numbers")
    if column.dtype.kind == "f":
        if not np.all(np.isfinite(column)) or np.any(column != np.trunc(column)):
            raise ValueError(f"frames column {name} takes whole numbers")
    info = np.iinfo(dtype)
    if column.size and (column.min() < info.min or column.max() > info.max):
        raise ValueError(f"frames column {name} holds values outside {dtype} ({info.min} to {info.max})")
    return column.astype(dtype)


def as_frames(data):
    """DATA as a contiguous 1-D array of FRAME_DTYPE: a copy unless it is one already.

    DATA is a structured array or a mapping (a dict of arrays, a pandas DataFrame) whose names are fields of
    FRAME_DTYPE, in any order. Only the centre and the crop size are required: a missing frameIndex is the row
    number, missing sizes are 1920x1080, everything else missing is 0.
    """
    if isinstance(data, np.ndarray) and data.dtype == FRAME_DTYPE:
        if data.ndim != 1:
            raise ValueError(f"frames must be a 1-D array; got shape {data.shape}")
        return np.ascontiguousarray(data)
    columns = {name: np.asarray(column) for name, column in _columns(data).items()}
    unknown = sorted(set(columns) - set(FRAME_DTYPE.names))
    if unknown:
        raise ValueError(
            f"frames hold columns that are not frame fields: {', '.join(unknown)}; "
            f"the fields are {', '.join(FRAME_DTYPE.names)}"
        )
    missing = [name for name in REQUIRED_FIELDS if name not in columns]
    if missing:
        raise ValueError(f"frames lack the required columns {', '.join(missing)}")
    lengths = set()
    for name, column in columns.items():
        if column.ndim != 1:
            raise ValueError(f"frames column {name} must be 1-D; got shape {column.shape}")
        if column.dtype.kind not in "biuf":
            raise TypeError(f"frames column {name} must be numeric; got {column.dtype}")
        lengths.add(len(column))
    if len(lengths) > 1:
        raise ValueError(f"frames columns differ in length: {sorted(lengths)}")
    out = frames(lengths.pop() if lengths else 0)
    for name, column in columns.items():
        target = FRAME_DTYPE.fields[name][0]
        if target.kind == "f":
            out[name] = column.astype(target)
        else:
            out[name] = _integral(name, column, target)
    return out
