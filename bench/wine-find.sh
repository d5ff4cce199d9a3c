#!/usr/bin/env bash
# bench/wine-find.sh WIN_BUILD_DIR NATIVE_BUILD_DIR [RUNS]
# Under Wine: tesserine-cli.exe find over 40 archives holding 100,000 entries in all (made
# by the native build's lgpgen), a pattern matching one entry in ten and one matching every
# entry, against listing the 40 with tesserine-cli.exe list one after another. Prints the
# medians of RUNS runs and the ratio, whose goal is at most 1.5.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: bench/wine-find.sh WIN_BUILD_DIR NATIVE_BUILD_DIR [RUNS]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "$1" && pwd)
gen=$(cd "$2" && pwd)/tests/support/lgpgen
runs=${3:-3}
cli=$win/src/cli/tesserine-cli.exe
for tool in "$gen" "$cli"; do
    [ -f "$tool" ] || { echo "wine-find.sh: $tool missing" >&2; exit 1; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tesserine-wine-find.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$root/scripts/wine-session"
wine_session_start "$win/wineprefix"
# The session's own trap replaced the one above.
trap 'rm -rf "$work"; wine_session_stop' EXIT
run() { "$win/wine-exec" "$@" </dev/null; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { print b - a }'; }
dos="Z:${work//\//\\}"

mkdir "$work/40"
for i in $(seq 40); do
    "$gen" "$work/40/a$i.lgp" 2500 $((2500 * 512)) "$i" >/dev/null
done
: >"$work/t.list"
: >"$work/t.find"
: >"$work/t.all"
for _ in $(seq "$runs"); do
    t0=$(now)
    for i in $(seq 40); do run "$cli" list "$dos\\40\\a$i.lgp" >/dev/null; done
    t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.list"
    t0=$(now); run "$cli" find '*.tex' "$dos\\40" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.find"
    t0=$(now); run "$cli" find '*' "$dos\\40" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.all"
done
list=$(median <"$work/t.list")
echo "tesserine-cli.exe list, each of 40 archives: median $list s"
for t in find:'*.tex' all:'*'; do
    took=$(median <"$work/t.${t%%:*}")
    awk -v a="$took" -v b="$list" -v p="${t#*:}" \
        'BEGIN { printf "tesserine-cli.exe find %s FOLDER: median %s s, %.2fx the listing (goal at most 1.5x)\n", p, a, a / b }'
done
