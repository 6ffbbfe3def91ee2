#!/usr/bin/env bash
# Opens a tracked run's report.html in headless Chromium: no page error, the preview video playable with the
# expected duration, and a screenshot that is not blank. Exits 77 (skipped) without Chromium or video support.
set -euo pipefail
tool="$1"
helper="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

browser="$(command -v chromium || command -v chromium-browser || true)"
if [ -z "$browser" ]; then
    echo "skipped: no chromium on this machine"
    exit 77
fi
frames=30
status=0
box="$("$helper" make "$work/square.avi" "$frames")" || status=$?
if [ "$status" -eq 77 ]; then
    echo "skipped: lunavel-replay was built without video"
    exit 77
elif [ "$status" -ne 0 ]; then
    echo "FAIL: cannot make the test video"
    exit 1
fi
"$tool" --video "$work/square.avi" --track "$box" --out "$work/out" >/dev/null
page="file://$work/out/report.html"
flags=(--headless=new --no-sandbox --disable-gpu --no-first-run --mute-audio --user-data-dir="$work/profile")

dom="$(timeout 120 "$browser" "${flags[@]}" --virtual-time-budget=10000 --dump-dom "$page" 2>/dev/null)"
video="$(grep -o '<video id="preview"[^>]*>' <<<"$dom" || true)"
if [ -z "$video" ]; then
    echo "FAIL: no preview video element in the page"
    exit 1
fi
state="$(sed -n 's/.*data-ready-state="\([0-9]*\)".*/\1/p' <<<"$video")"
duration="$(sed -n 's/.*data-duration="\([0-9.]*\)".*/\1/p' <<<"$video")"
errors="$(sed -n 's/.*<pre id="page-errors"[^>]*>\([^<]*\)<\/pre>.*/\1/p' <<<"$dom")"
echo "video: readyState ${state:-none}, duration ${duration:-none} s; page errors: '${errors}'"
if [ -n "$errors" ] || ! grep -q 'id="page-errors" hidden' <<<"$dom"; then
    echo "FAIL: the page reported errors"
    exit 1
fi
if [ -z "$state" ] || [ "$state" -lt 3 ]; then
    echo "FAIL: the video did not become playable"
    exit 1
fi
# 30 frames at 10 frames/s.
if ! awk -v d="$duration" 'BEGIN { exit !(d > 2.9 && d < 3.1) }'; then
    echo "FAIL: duration $duration s, expected 3 s"
    exit 1
fi

timeout 120 "$browser" "${flags[@]}" --virtual-time-budget=5000 --window-size=1280,900 \
    --screenshot="$work/shot.png" "$page" >/dev/null 2>&1
if ! "$helper" has-content "$work/shot.png"; then
    echo "FAIL: the screenshot is blank"
    exit 1
fi
echo "report opens in $(basename "$browser"): ok"
