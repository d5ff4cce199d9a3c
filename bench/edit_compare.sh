#!/usr/bin/env bash
# bench/edit_compare.sh BUILD_DIR [WORK_DIR] [RUNS]
# In one run on the same file system: replacing one 1 MiB entry of a 741-entry 130 MiB
# archive with `tesserine-cli add`, against `cp` of that archive, alternating; adding 100
# files to a 12,649-entry archive of 130 MiB, and of 49 MiB (char.lgp's size), against `cp`
# of it; and the edit's peak RSS on archives of 130 and 520 MiB. Goal: the edits at most 1.3
# times the copies. The edit replaces a file, which costs the file system more than writing
# a new one (ext4 starts writing the new file's data out, the old file's blocks are freed):
# cp is timed both onto a new file and over an earlier copy, which costs it the same.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_setup edit_compare "cp" "$@"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }
first_plain() { "$cli" list --names "$1" | awk '!/\// && !n++'; }

echo "== preparing in $work"
"$gen" "$work/a741.lgp" 741 $((130 << 20)) 42 >/dev/null
"$gen" "$work/a12649.lgp" 12649 $((130 << 20)) 43 >/dev/null
"$gen" "$work/c12649.lgp" 12649 $((49 << 20)) 45 >/dev/null
"$gen" "$work/a741x4.lgp" 741 $((520 << 20)) 44 >/dev/null
head -c $((1 << 20)) /dev/urandom >"$work/replacement"
mkdir -p "$work/hundred"
for i in $(seq 100); do head -c $((4096 + i * 97)) /dev/urandom >"$work/hundred/added_$i.tex"; done

# Times one edit of a fresh copy of ARCHIVE (made outside the clock) against cp of it.
compare() {
    local name=$1 archive=$2
    shift 2
    : >"$work/t.edit"
    : >"$work/t.cp"
    : >"$work/t.over"
    : >"$work/r.over"
    cp "$archive" "$work/copy.lgp"
    for _ in $(seq "$runs"); do
        cp "$archive" "$work/edited.lgp"
        sync
        t0=$(now); "$cli" "$@" >/dev/null; t1=$(now)
        e=$(elapsed "$t0" "$t1"); echo "$e" >>"$work/t.edit"
        sync
        t0=$(now); cp "$archive" "$work/copy.lgp"; t1=$(now)
        o=$(elapsed "$t0" "$t1"); echo "$o" >>"$work/t.over"
        ratio "$o" "$e" >>"$work/r.over"; echo >>"$work/r.over"
        rm -f "$work/new.lgp"
        sync
        t0=$(now); cp "$archive" "$work/new.lgp"; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.cp"
    done
    "$cli" verify "$work/edited.lgp" >/dev/null
    local e c o
    e=$(median <"$work/t.edit")
    c=$(median <"$work/t.cp")
    o=$(median <"$work/t.over")
    echo "$name:"
    echo "  tesserine-cli                $(stats <"$work/t.edit")"
    echo "  cp onto a new file           $(stats <"$work/t.cp")    edit : cp = $(ratio "$c" "$e")"
    echo "  cp over an earlier copy      $(stats <"$work/t.over")    edit : cp = $(ratio "$o" "$e"), median of the rounds' ratios $(median <"$work/r.over") (goal at most 1.3)"
    rm -f "$work/new.lgp"
}

entry=$(first_plain "$work/a741.lgp")
compare "replace one 1 MiB entry, 741 entries, 130 MiB" "$work/a741.lgp" \
    add --as "$entry" "$work/edited.lgp" "$work/replacement"
compare "add 100 files, 12,649 entries, 130 MiB" "$work/a12649.lgp" \
    add "$work/edited.lgp" "$work/hundred"/*
compare "add 100 files, 12,649 entries, 49 MiB (char.lgp's size)" "$work/c12649.lgp" \
    add "$work/edited.lgp" "$work/hundred"/*

for a in a741 a741x4; do
    cp "$work/$a.lgp" "$work/edited.lgp"
    entry=$(first_plain "$work/edited.lgp")
    rss=$(/usr/bin/time -f %M "$cli" add --as "$entry" "$work/edited.lgp" "$work/replacement" 2>&1 >/dev/null | tail -n 1)
    echo "peak RSS, replace in $a.lgp ($(($(stat -c %s "$work/$a.lgp") >> 20)) MiB): ${rss} KiB"
done
