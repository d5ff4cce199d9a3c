#!/usr/bin/env bash
# bench/compare.sh BUILD_DIR [WORK_DIR] [RUNS]
# In one run on the same files: times `tesserine-cli extract` of a 2,000-entry, 256 MiB
# archive against `tar -xf` of a tar holding the same entries, reports the peak RSS of
# both, and times `tesserine-cli list` of a 100,000-entry archive. WORK_DIR defaults to a
# fresh folder under /dev/shm (or $TMPDIR); both tools write to the same file system.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 3 ]; then
    echo "usage: bench/compare.sh BUILD_DIR [WORK_DIR] [RUNS]" >&2
    exit 2
fi
build=$(cd "$1" && pwd)
cli=$build/src/cli/tesserine-cli
gen=$build/tests/support/lgpgen
runs=${3:-5}
for tool in "$cli" "$gen" /usr/bin/time tar; do
    command -v "$tool" >/dev/null || { echo "compare.sh: $tool missing" >&2; exit 1; }
done
if [ -n "${2:-}" ]; then
    work=$2
    mkdir -p "$work"
else
    parent=/dev/shm
    [ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
    work=$(mktemp -d "$parent/tesserine-compare.XXXXXX")
    trap 'rm -rf "$work"' EXIT
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'; }
# min and median of the numbers on stdin
stats() { sort -g | awk '{ v[NR] = $1 } END { printf "min %.3f s, median %.3f s", v[1], (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
fresh() { rm -rf "$work/out"; mkdir "$work/out"; }

echo "== preparing in $work"
"$gen" "$work/extract.lgp" 2000 $((256 << 20)) 42
"$gen" "$work/list.lgp" 100000 $((100000 * 2048)) 42
rm -rf "$work/ref"
mkdir "$work/ref"
"$cli" extract "$work/extract.lgp" "$work/ref" >/dev/null
(cd "$work/ref" && find . -maxdepth 1 -type f -printf '%P\n' | sort | tar -cf "$work/extract.tar" -T -)
largest=$("$cli" list --tsv "$work/extract.lgp" | awk -F'\t' 'NR > 1 && $2 > m { m = $2 } END { print m + 0 }')

echo "== extraction, $runs runs each, alternating"
: >"$work/t.cli"
: >"$work/t.tar"
for _ in $(seq "$runs"); do
    fresh
    t0=$(now); "$cli" extract "$work/extract.lgp" "$work/out" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.cli"
    fresh
    t0=$(now); tar -xf "$work/extract.tar" -C "$work/out"; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.tar"
done
echo "tesserine-cli extract: $(stats <"$work/t.cli")"
echo "tar -xf:               $(stats <"$work/t.tar")"

fresh
"$cli" extract "$work/extract.lgp" "$work/out" >/dev/null
diff -r "$work/ref" "$work/out" >/dev/null || { echo "compare.sh: extracted files differ" >&2; exit 1; }
cli_rss=$(/usr/bin/time -f %M "$cli" extract "$work/extract.lgp" "$work/out" 2>&1 >/dev/null | tail -n 1)
fresh
tar_rss=$(/usr/bin/time -f %M tar -xf "$work/extract.tar" -C "$work/out" 2>&1 | tail -n 1)
echo "peak RSS: tesserine-cli ${cli_rss} KiB, tar ${tar_rss} KiB;" \
    "largest entry $((largest / 1024)) KiB, goal at most $(((largest >> 10) + 32768)) KiB"

echo "== listing 100,000 entries, $runs runs"
: >"$work/t.list"
: >"$work/t.tsv"
for _ in $(seq "$runs"); do
    t0=$(now); "$cli" list "$work/list.lgp" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.list"
    t0=$(now); "$cli" list --tsv "$work/list.lgp" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.tsv"
done
echo "tesserine-cli list:       $(stats <"$work/t.list")"
echo "tesserine-cli list --tsv: $(stats <"$work/t.tsv")"
rm -rf "$work/out" "$work/ref"
