#!/usr/bin/env bash
# Runs every benchmark of the given programs in a process of its own, so that no benchmark inherits
# the allocator's state (free lists, a heap grown by an earlier one) from another: ours and a peer's
# are timed on equal terms. Extra Google Benchmark flags follow "--".
#
#   bench/separate.sh build/opt/bin/bench_stl_io [--filter REGEX] [-- --benchmark_min_time=1]
set -euo pipefail
programs=()
filter='.'
while [ $# -gt 0 ]; do
    case "$1" in
        --filter) filter="$2"; shift 2 ;;
        --) shift; break ;;
        *) programs+=("$1"); shift ;;
    esac
done
[ ${#programs[@]} -gt 0 ] || { echo "usage: $0 PROGRAM... [--filter REGEX] [-- FLAGS...]" >&2; exit 2; }
first=1
for program in "${programs[@]}"; do
    while IFS= read -r name; do
        # The name as a regular expression that matches it alone.
        pattern="^$(printf '%s' "$name" | sed 's/[][\.*^$()+?{}|]/\\&/g')\$"
        if [ $first -eq 1 ]; then
            "$program" --benchmark_filter="$pattern" "$@"
            first=0
        else
            # The context block is printed once; each further process adds its rows only.
            "$program" --benchmark_filter="$pattern" "$@" 2>/dev/null | sed -n '/^-\{10,\}$/,$p' | sed '1,3d'
        fi
    done < <("$program" --benchmark_list_tests --benchmark_filter="$filter")
done
