#!/usr/bin/env bash
# Formats the tree's C++ sources with clang-format 14 and the style in .clang-format.
#   scripts/format.sh          rewrites every file that differs
#   scripts/format.sh --check  changes nothing; lists the files that differ and fails when there are any
# Other versions of clang-format format some constructs differently, so the version is pinned.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
cd "$LUNAVEL_ROOT"

check=0
case "${1:-}" in
    "") ;;
    --check) check=1 ;;
    *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac

formatter="${CLANG_FORMAT:-clang-format-14}"
if ! command -v "$formatter" >/dev/null; then
    echo "error: $formatter not found (Debian package clang-format-14)" >&2
    exit 2
fi

# The sources under version control, or every C++ file outside build folders in a plain copy of the tree.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
else
    mapfile -t files < <(find bench include src tests tools -name '*.cpp' -o -name '*.h' | sort)
fi

if [ "$check" -eq 0 ]; then
    "$formatter" -i --style=file "${files[@]}"
    exit 0
fi

unformatted=()
for file in "${files[@]}"; do
    if ! "$formatter" --style=file "$file" | cmp -s - "$file"; then
        unformatted+=("$file")
    fi
done
if [ "${#unformatted[@]}" -ne 0 ]; then
    printf 'not formatted: %s\n' "${unformatted[@]}" >&2
    echo "run scripts/format.sh to format them" >&2
    exit 1
fi
echo "all ${#files[@]} C++ files are formatted"
