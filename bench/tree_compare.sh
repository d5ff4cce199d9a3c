#!/usr/bin/env bash
# bench/tree_compare.sh BUILD_DIR [WORK_DIR] [RUNS]
# Two data trees of 40 archives, about 500 MB each (two of the new tree's archives
# different): times `tesserine-cli diff OLD NEW` against `cat` of every file of both trees
# to /dev/null, and reports the diff's peak RSS with 10 and with 40 archives.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_setup tree_compare "cat" "$@"

count=40
per=$((500000000 / count))
mkdir -p "$work/old/field" "$work/new/field" "$work/small/old" "$work/small/new"
for k in $(seq "$count"); do
    sub=$([ $((k % 2)) = 0 ] && echo field/ || echo "")
    "$gen" "$work/old/${sub}a$k.lgp" 400 "$per" "$k"
    if [ "$k" -le 2 ]; then
        "$gen" "$work/new/${sub}a$k.lgp" 400 "$per" $((k + 1000))
    else
        cp "$work/old/${sub}a$k.lgp" "$work/new/${sub}a$k.lgp"
    fi
done
for k in $(seq 10); do
    ln "$work/old/$([ $((k % 2)) = 0 ] && echo field/ || echo "")a$k.lgp" "$work/small/old/a$k.lgp"
    ln "$work/new/$([ $((k % 2)) = 0 ] && echo field/ || echo "")a$k.lgp" "$work/small/new/a$k.lgp"
done
echo "== tree comparison, $count archives, $(du -sb "$work/old" | cut -f1) + $(du -sb "$work/new" | cut -f1) bytes, $runs runs each, alternating"
: >"$work/t.cli"
: >"$work/t.cat"
: >"$work/r.cat"
for _ in $(seq "$runs"); do
    t0=$(now); "$cli" diff "$work/old" "$work/new" >/dev/null || [ $? = 1 ]; t1=$(now)
    d=$(elapsed "$t0" "$t1"); echo "$d" >>"$work/t.cli"
    t0=$(now); find "$work/old" "$work/new" -type f -exec cat {} + >/dev/null; t1=$(now)
    c=$(elapsed "$t0" "$t1"); echo "$c" >>"$work/t.cat"
    awk -v a="$d" -v b="$c" 'BEGIN { printf "%.3f\n", a / b }' >>"$work/r.cat"
done
echo "tesserine-cli diff: $(stats <"$work/t.cli")"
echo "cat of both trees:  $(stats <"$work/t.cat")"
awk -v a="$(median <"$work/t.cli")" -v b="$(median <"$work/t.cat")" \
    'BEGIN { printf "median against cat: %.2fx (goal at most 1.5x)\n", a / b }'
echo "median of the rounds' ratios: $(median <"$work/r.cat")x"
rss40=$(/usr/bin/time -f %M "$cli" diff "$work/old" "$work/new" 2>&1 >/dev/null | tail -n 1 || true)
rss10=$(/usr/bin/time -f %M "$cli" diff "$work/small/old" "$work/small/new" 2>&1 >/dev/null | tail -n 1 || true)
echo "peak RSS: 10 archives ${rss10} KiB, 40 archives ${rss40} KiB (goal: flat)"
