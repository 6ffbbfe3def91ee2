#!/usr/bin/env bash
# libFuzzer over the exported functions and over the tuning file, with ASan + UBSan,
# each for LUNAVEL_FUZZ_SECONDS seconds (60 by default) from its seed corpus, then over
# the replay tool's CSV and log readers for LUNAVEL_FUZZ_READER_SECONDS (25 by default).
# A crash or a broken contract fails the run and leaves the input in build/fuzz/run/<target>/.
#   longer local run: LUNAVEL_FUZZ_SECONDS=3600 LUNAVEL_FUZZ_READER_SECONDS=3600 bash scripts/stages/30-fuzz.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install clang-14 libclang-rt-14-dev cmake make libgtest-dev libgmock-dev libtinyxml2-dev \
    android-liblog-dev pkg-config

seconds="${LUNAVEL_FUZZ_SECONDS:-60}"
reader_seconds="${LUNAVEL_FUZZ_READER_SECONDS:-25}"
cmake -S . -B build/fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUNAVEL_WERROR=ON \
    -DLUNAVEL_SANITIZE=address -DLUNAVEL_BUILD_FUZZERS=ON -DLUNAVEL_BUILD_BENCH=OFF -DLUNAVEL_BUILD_TOOLS=OFF
cmake --build build/fuzz -j "$(lunavel_jobs)" --target lunavel_fuzz_boundary lunavel_fuzz_tuning \
    lunavel_fuzz_csv_reader lunavel_fuzz_log_reader

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
# target:corpus folder:seconds
for entry in boundary:boundary:"$seconds" tuning:tuning:"$seconds" csv_reader:csv:"$reader_seconds" \
    log_reader:log:"$reader_seconds"; do
    IFS=: read -r target corpus time <<<"$entry"
    echo "-- fuzzing $target for ${time}s"
    run="build/fuzz/run/$target"
    mkdir -p "$run/corpus" "$run/artifacts"
    # New inputs go to the run's own corpus; the committed seeds are only read.
    if ! "build/fuzz/tests/fuzz/lunavel_fuzz_$target" -seed=1 -max_total_time="$time" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$run/artifacts/" \
        "$run/corpus" "tests/fuzz/corpus/$corpus"; then
        echo "fuzz target $target failed; inputs in $run/artifacts/." >&2
        echo "Keep each as tests/fuzz/regressions/$corpus/<name> (replayed by lunavel_fuzz_replay_tests)." >&2
        exit 1
    fi
done
