#!/usr/bin/env bash
# bench/cold_diff.sh BUILD_DIR [WORK_DIR] [RUNS]
# `tesserine-cli diff` of two 130 MiB archives (741 entries and 12,649 entries, one entry of
# the new one different) from a cold cache, against a plain read of both: `dd` with 1 MiB
# reads and `cat`, alternating. Before every run the files' cached pages are dropped
# (`dd iflag=nocache`), so WORK_DIR must be on a disk (default: a folder under $TMPDIR or
# /tmp). Prints the median of the rounds' ratios; goal at most 1.5.
set -euo pipefail
. "$(dirname "$0")/common.sh"
if [ -z "${2:-}" ]; then
    dir=$(mktemp -d "${TMPDIR:-/tmp}/tesserine-cold_diff.XXXXXX")
    trap 'rm -rf "$dir"' EXIT
    set -- "$1" "$dir" "${3:-7}"
fi
bench_setup cold_diff "dd cat" "$@"
drop() { for f in "$@"; do dd if="$f" iflag=nocache count=0 status=none; done; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'; }

for n in 741 12649; do
    "$gen" "$work/old$n.lgp" "$n" $((130 << 20)) 42 >/dev/null
    cp "$work/old$n.lgp" "$work/new$n.lgp"
    entry=$("$cli" list --names "$work/new$n.lgp" | awk '!/\// && !n++')
    head -c $((1 << 20)) /dev/urandom >"$work/replacement"
    "$cli" add --as "$entry" "$work/new$n.lgp" "$work/replacement" >/dev/null
done
sync
for n in 741 12649; do
    old=$work/old$n.lgp new=$work/new$n.lgp
    : >"$work/t.diff"; : >"$work/t.dd"; : >"$work/t.cat"; : >"$work/r.dd"; : >"$work/r.cat"
    for _ in $(seq "$runs"); do
        drop "$old" "$new"
        t0=$(now); "$cli" diff "$old" "$new" >/dev/null || [ $? = 1 ]; t1=$(now)
        d=$(elapsed "$t0" "$t1"); echo "$d" >>"$work/t.diff"
        drop "$old" "$new"
        t0=$(now); dd if="$old" of=/dev/null bs=1M status=none; dd if="$new" of=/dev/null bs=1M status=none; t1=$(now)
        r=$(elapsed "$t0" "$t1"); echo "$r" >>"$work/t.dd"; ratio "$d" "$r" >>"$work/r.dd"
        drop "$old" "$new"
        t0=$(now); cat "$old" "$new" >/dev/null; t1=$(now)
        r=$(elapsed "$t0" "$t1"); echo "$r" >>"$work/t.cat"; ratio "$d" "$r" >>"$work/r.cat"
    done
    echo "cold diff, $n entries, 2 x $(($(stat -c %s "$old") >> 20)) MiB, $runs rounds:"
    echo "  tesserine-cli diff     $(stats <"$work/t.diff")"
    echo "  dd bs=1M of both       $(stats <"$work/t.dd")    median ratio $(median <"$work/r.dd")"
    echo "  cat of both            $(stats <"$work/t.cat")    median ratio $(median <"$work/r.cat") (goal at most 1.5)"
done
