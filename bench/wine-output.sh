#!/usr/bin/env bash
# bench/wine-output.sh WIN_BUILD_DIR [NATIVE_BUILD_DIR] [RUNS]
# Under Wine: writes 1,200 and 12,000 new files into one folder through the output folder
# of a run (output_bench.exe), and by a bare create, write and close of each final name
# (the least a file costs), and, when the native build's lgpgen is there, extracts
# archives of 1,200 and 12,000 entries with tesserine-cli.exe. Prints the median of RUNS
# runs, the time of one file or entry, its ratio to a bare file, and the ratio
# 12,000 : 1,200, whose goal is at most 15 (1.5 times linear).
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: bench/wine-output.sh WIN_BUILD_DIR [NATIVE_BUILD_DIR] [RUNS]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "$1" && pwd)
native=${2:-}
runs=${3:-3}
work=$(mktemp -d "${TMPDIR:-/tmp}/tesserine-wine-output.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$root/scripts/wine-session"
wine_session_start "$win/wineprefix"
# The session's own trap replaced the one above.
trap 'rm -rf "$work"; wine_session_stop' EXIT
run() { "$win/wine-exec" "$@" </dev/null; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
dos="Z:${work//\//\\}"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }

each() { awk -v s="$1" -v n="$2" 'BEGIN { printf "%.0f", s * 1e6 / n }'; }

declare -A took bare
for n in 1200 12000; do
    for _ in $(seq "$runs"); do
        run "$win/bench/output_bench.exe" "$dos" "$n" bare | awk '{ print $(NF - 1) }'
    done | median >"$work/t"
    bare[$n]=$(cat "$work/t")
    echo "bare create, write and close, $n files: median ${bare[$n]} s ($(each "${bare[$n]}" "$n") us a file)"
done
for n in 1200 12000; do
    for _ in $(seq "$runs"); do
        run "$win/bench/output_bench.exe" "$dos" "$n" | awk '{ print $(NF - 1) }'
    done | median >"$work/t"
    took[$n]=$(cat "$work/t")
    echo "output folder, $n files: median ${took[$n]} s ($(each "${took[$n]}" "$n") us a file," \
        "$(ratio "${bare[$n]}" "${took[$n]}") times a bare file)"
done
echo "output folder: 12,000 : 1,200 = $(ratio "${took[1200]}" "${took[12000]}") (goal at most 15)"

cli=$win/src/cli/tesserine-cli.exe
gen=${native:+$native/tests/support/lgpgen}
if [ -n "$gen" ] && [ -x "$gen" ] && [ -f "$cli" ]; then
    for n in 1200 12000; do
        "$gen" "$work/a$n.lgp" "$n" $((n * 512)) 42 >/dev/null
        for _ in $(seq "$runs"); do
            rm -rf "$work/out"
            mkdir "$work/out"
            t0=$(date +%s.%N)
            run "$cli" extract "$dos\\a$n.lgp" "$dos\\out" >/dev/null
            t1=$(date +%s.%N)
            awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }'
        done | median >"$work/t"
        took[$n]=$(cat "$work/t")
        echo "tesserine-cli.exe extract, $n entries: median ${took[$n]} s" \
            "($(each "${took[$n]}" "$n") us an entry, $(ratio "${bare[$n]}" "${took[$n]}") times a bare file)"
    done
    echo "tesserine-cli.exe: 12,000 : 1,200 = $(ratio "${took[1200]}" "${took[12000]}") (goal at most 15)"
fi
