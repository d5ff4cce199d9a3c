#!/usr/bin/env bash
# bench/find_compare.sh BUILD_DIR [WORK_DIR] [RUNS]
# In one run on the same files: `tesserine-cli find` over 40 archives holding 100,000
# entries in all (a folder of them, a pattern that matches one entry in ten and one that
# matches every entry) against listing the 40 with `tesserine-cli list` one after another,
# the goal being at most 1.5 times the listing; then find's peak RSS over 10, 40 and 160
# such archives, which should stay flat.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_setup find_compare "" "$@"

# make_archives FOLDER COUNT: COUNT archives of 2,500 entries each.
make_archives() {
    mkdir -p "$1"
    for i in $(seq "$2"); do
        "$gen" "$1/a$i.lgp" 2500 $((2500 * 512)) "$i" >/dev/null
    done
}

make_archives "$work/40" 40
echo "== 40 archives, 100,000 entries, $runs runs each, alternating"
: >"$work/t.list"
: >"$work/t.find"
: >"$work/t.all"
for _ in $(seq "$runs"); do
    t0=$(now)
    for a in "$work"/40/*.lgp; do "$cli" list "$a" >/dev/null; done
    t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.list"
    t0=$(now); "$cli" find '*.tex' "$work/40" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.find"
    t0=$(now); "$cli" find '*' "$work/40" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.all"
done
matched=$("$cli" find '*.tex' "$work/40" | wc -l)
echo "tesserine-cli list, each archive:   $(stats <"$work/t.list")"
echo "tesserine-cli find '*.tex' FOLDER:  $(stats <"$work/t.find") ($matched matches)"
echo "tesserine-cli find '*' FOLDER:      $(stats <"$work/t.all") (100000 matches)"
for t in find:'*.tex' all:'*'; do
    awk -v a="$(median <"$work/t.${t%%:*}")" -v b="$(median <"$work/t.list")" -v p="${t#*:}" \
        'BEGIN { printf "median of find %s against the listing: %.2fx (goal at most 1.5x)\n", p, a / b }'
done

echo "== peak RSS of find '*.tex' over a folder"
make_archives "$work/10" 10
make_archives "$work/160" 160
for n in 10 40 160; do
    rss=$(/usr/bin/time -f %M "$cli" find '*.tex' "$work/$n" 2>&1 >/dev/null | tail -n 1)
    echo "$n archives: ${rss} KiB"
done
