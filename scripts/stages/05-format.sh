#!/usr/bin/env bash
# Every C++ source as clang-format 14 writes it with .clang-format; fails and lists the files that are not.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../lib.sh"
cd "$LUNAVEL_ROOT"

lunavel_apt_install clang-format-14
bash scripts/format.sh --check
