"""index.html of a corpus: every capture, worst first, with the figures that changed most between the tunings."""

import html
import math

# Shown for every capture; the others appear when they are among those that changed most.
SHOWN = ("insidePercent", "longestAwayHold", "heldPercent", "jitterReduction", "meanDistance")


def _judged(row, compare):
    return row["figures_b"] if compare else row["figures_a"]


def _fails(figures, rule):
    return figures["insidePercent"] < rule["minInsidePercent"] or figures["longestAwayHold"] > rule["maxAway"]


def worst_first(rows, compare, rule):
    """Failed captures first; then, under the tuning judged (B when comparing, else A), those that break the
    tuner's rule (the subject outside the central half of the window, or a hold while it is away), then by the
    share of results with the subject inside, the longest hold away and the distance to the subject."""

    def badness(row):
        if row["status"] != "ok":
            return (0, row["capture"])
        f = _judged(row, compare)
        return (1, not _fails(f, rule), f["insidePercent"], -f["longestAwayHold"], -f["meanDistance"],
                row["capture"])

    return sorted(rows, key=badness)


def changed_most(row, names, count=3):
    """The figures whose value moved most from A to B, relative to their size: (name, a, b)."""
    a, b = row["figures_a"], row["figures_b"]
    moves = []
    for name in names:
        x, y = a.get(name), b.get(name)
        if x is None or y is None or math.isnan(x) or math.isnan(y) or x == y:
            continue
        moves.append((abs(y - x) / max(abs(x), abs(y), 1e-9), name, x, y))
    moves.sort(key=lambda m: (-m[0], m[1]))
    return [(name, x, y) for _, name, x, y in moves[:count]]


def _short(value):
    if value is None or (isinstance(value, float) and math.isnan(value)):
        return "-"
    return f"{value:.4g}" if isinstance(value, float) and not float(value).is_integer() else f"{value:g}"


STYLE = """
body { font: 14px system-ui, sans-serif; margin: 2em; color: #222; }
table { border-collapse: collapse; }
th, td { border-bottom: 1px solid #ddd; padding: 4px 8px; text-align: right; vertical-align: top; }
th { background: #f4f4f4; }
td.name, th.name, td.note { text-align: left; }
tr.failed td { background: #fde8e8; }
tr.breaks td { background: #fff6e0; }
.note { color: #555; font-size: 12px; }
"""


def index_html(rows, compare, names, rule, label_a, label_b):
    e = html.escape
    failed = sum(row["status"] != "ok" for row in rows)
    out = ["<!DOCTYPE html><html><head><meta charset='utf-8'><title>Corpus</title>",
           f"<style>{STYLE}</style></head><body>",
           f"<h1>Corpus: {len(rows)} captures</h1>",
           f"<p>A: {e(label_a)}" + (f" &nbsp; B: {e(label_b)}" if compare else "") + "</p>",
           f"<p>{len(rows) - failed} ran, {failed} failed. Worst first: failed captures, then under "
           f"{'B' if compare else 'A'} those with the subject outside the central half of the window in more than "
           f"{100 - rule['minInsidePercent']:g}% of the results or held away for more than {rule['maxAway']} "
           "results (shaded), then by the share of results with the subject inside.</p>",
           "<table><tr><th>#</th><th class='name'>capture</th><th>frames</th>"]
    for name in SHOWN:
        out.append(f"<th>{e(name)}" + (" A / B" if compare else "") + "</th>")
    if compare:
        out.append("<th class='name'>changed most, A &rarr; B</th>")
    out.append("</tr>")
    for rank, row in enumerate(rows, 1):
        link = f"captures/{e(row['capture'])}/report.html"
        name = e(row["path"]) + (f"<br><span class='note'>track {e(row['track'])}</span>" if row["track"] else "")
        if row["status"] != "ok":
            out.append(f"<tr class='failed'><td>{rank}</td><td class='name'>{name}</td>"
                       f"<td class='note' colspan='{len(SHOWN) + 1 + compare}'>failed: {e(row['error'])}</td></tr>")
            continue
        breaks = _fails(_judged(row, compare), rule)
        out.append(f"<tr{' class=breaks' if breaks else ''}><td>{rank}</td>"
                   f"<td class='name'><a href='{link}'>{name}</a></td><td>{row['frames']}</td>")
        for figure in SHOWN:
            a = _short(row["figures_a"].get(figure))
            cell = f"{a} / {_short(row['figures_b'].get(figure))}" if compare else a
            out.append(f"<td>{cell}</td>")
        if compare:
            moves = changed_most(row, names)
            text = "<br>".join(f"{e(n)} {_short(x)} &rarr; {_short(y)}" for n, x, y in moves) or "no change"
            out.append(f"<td class='note'>{text}</td>")
        out.append("</tr>")
    out.append("</table></body></html>\n")
    return "".join(out)
