#!/usr/bin/env bash
# bench/compare.sh BUILD_DIR [WORK_DIR] [RUNS]
# In one run on the same files: times `tesserine-cli extract` of a 2,000-entry, 256 MiB
# archive and of a 741-entry, 130 MB one against `tar -xf` of a tar holding the same
# entries and against `cp -r` of the extracted tree, reports the peak RSS of the tools,
# and times `tesserine-cli list` of a 100,000-entry archive. WORK_DIR defaults to a fresh
# folder under /dev/shm (or $TMPDIR); every tool writes to the same file system.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_setup compare "tar cp" "$@"

fresh() { rm -rf "$work/out"; mkdir "$work/out"; }

# extraction NAME COUNT BYTES: the archive, its tree and its tar, then the timed runs.
extraction() {
    local name=$1 count=$2 bytes=$3
    local archive=$work/$name.lgp ref=$work/$name.ref
    echo "== extraction of $count entries, $bytes bytes, $runs runs each, alternating"
    "$gen" "$archive" "$count" "$bytes" 42
    rm -rf "$ref"
    mkdir "$ref"
    "$cli" extract "$archive" "$ref" >/dev/null
    (cd "$ref" && find . -type f -printf '%P\n' | sort | tar -cf "$work/$name.tar" -T -)
    : >"$work/t.cli"
    : >"$work/t.tar"
    : >"$work/t.cp"
    for _ in $(seq "$runs"); do
        fresh
        t0=$(now); "$cli" extract "$archive" "$work/out" >/dev/null; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.cli"
        fresh
        t0=$(now); tar -xf "$work/$name.tar" -C "$work/out"; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.tar"
        rm -rf "$work/out"
        t0=$(now); cp -r "$ref" "$work/out"; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.cp"
    done
    echo "tesserine-cli extract: $(stats <"$work/t.cli")"
    echo "tar -xf:               $(stats <"$work/t.tar")"
    echo "cp -r:                 $(stats <"$work/t.cp")"
    awk -v a="$(median <"$work/t.cli")" -v b="$(median <"$work/t.cp")" \
        'BEGIN { printf "median against cp -r: %.2fx (goal at most 1.1x)\n", a / b }'

    fresh
    "$cli" extract "$archive" "$work/out" >/dev/null
    diff -r "$ref" "$work/out" >/dev/null || { echo "compare.sh: extracted files differ" >&2; exit 1; }
    local largest cli_rss tar_rss
    largest=$("$cli" list --tsv "$archive" | awk -F'\t' 'NR > 1 && $2 > m { m = $2 } END { print m + 0 }')
    cli_rss=$(/usr/bin/time -f %M "$cli" extract "$archive" "$work/out" 2>&1 >/dev/null | tail -n 1)
    fresh
    tar_rss=$(/usr/bin/time -f %M tar -xf "$work/$name.tar" -C "$work/out" 2>&1 | tail -n 1)
    echo "peak RSS: tesserine-cli ${cli_rss} KiB, tar ${tar_rss} KiB;" \
        "largest entry $((largest / 1024)) KiB, goal at most $(((largest >> 10) + 32768)) KiB"
    rm -rf "$work/out" "$ref" "$work/$name.tar" "$archive"
}

extraction extract 2000 $((256 << 20))
extraction extract741 741 130000000

echo "== listing 100,000 entries, $runs runs"
"$gen" "$work/list.lgp" 100000 $((100000 * 2048)) 42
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
