#!/usr/bin/env bash
# bench/wine-edit.sh WIN_BUILD_DIR NATIVE_BUILD_DIR [RUNS]
# Under Wine: replacing one 1 MiB entry of a 741-entry 130 MiB archive with
# tesserine-cli.exe add, and adding 100 files to a 12,649-entry archive of 130 MiB, and of
# 49 MiB (char.lgp's size), each against CopyFileW of the same archive under the same Wine
# (copyfile_bench.exe), onto a new file and over an earlier copy. Prints medians of RUNS
# runs; goal at most 1.3.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: bench/wine-edit.sh WIN_BUILD_DIR NATIVE_BUILD_DIR [RUNS]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
runs=${3:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tesserine-wine-edit.XXXXXX")
trap 'rm -rf "$work"' EXIT
. "$root/scripts/wine-session"
wine_session_start "$win/wineprefix"
# The session's own trap replaced the one above.
trap 'rm -rf "$work"; wine_session_stop' EXIT
. "$root/bench/common.sh"
run() { "$win/wine-exec" "$@" </dev/null; }
dos="Z:${work//\//\\}"
cli=$win/src/cli/tesserine-cli.exe
copy=$win/bench/copyfile_bench.exe
gen=$native/tests/support/lgpgen
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b / a }'; }

"$gen" "$work/a741.lgp" 741 $((130 << 20)) 42 >/dev/null
"$gen" "$work/a12649.lgp" 12649 $((130 << 20)) 43 >/dev/null
"$gen" "$work/c12649.lgp" 12649 $((49 << 20)) 45 >/dev/null
head -c $((1 << 20)) /dev/urandom >"$work/replacement"
mkdir -p "$work/hundred"
hundred=()
for i in $(seq 100); do
    head -c $((4096 + i * 97)) /dev/urandom >"$work/hundred/added_$i.tex"
    hundred+=("$dos\\hundred\\added_$i.tex")
done

compare() {
    local name=$1 archive=$2
    shift 2
    : >"$work/t.edit"; : >"$work/t.new"; : >"$work/t.over"; : >"$work/r.over"
    run "$copy" "$dos\\$archive" "$dos\\copy.lgp"
    for _ in $(seq "$runs"); do
        cp "$work/$archive" "$work/edited.lgp"; sync
        t0=$(now); run "$cli" "$@" >/dev/null; t1=$(now)
        e=$(elapsed "$t0" "$t1"); echo "$e" >>"$work/t.edit"
        sync
        t0=$(now); run "$copy" "$dos\\$archive" "$dos\\copy.lgp"; t1=$(now)
        o=$(elapsed "$t0" "$t1"); echo "$o" >>"$work/t.over"
        ratio "$o" "$e" >>"$work/r.over"; echo >>"$work/r.over"
        rm -f "$work/new.lgp"; sync
        t0=$(now); run "$copy" "$dos\\$archive" "$dos\\new.lgp"; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.new"
    done
    local e n o
    e=$(median <"$work/t.edit"); n=$(median <"$work/t.new"); o=$(median <"$work/t.over")
    echo "$name:"
    echo "  tesserine-cli.exe            $(stats <"$work/t.edit")"
    echo "  CopyFileW onto a new file    $(stats <"$work/t.new")    edit : copy = $(ratio "$n" "$e")"
    echo "  CopyFileW over an earlier    $(stats <"$work/t.over")    edit : copy = $(ratio "$o" "$e"), median of the rounds' ratios $(median <"$work/r.over") (goal at most 1.3)"
}

entry=$("$native/src/cli/tesserine-cli" list --names "$work/a741.lgp" | awk '!/\// && !n++')
compare "replace one 1 MiB entry, 741 entries, 130 MiB" a741.lgp \
    add --as "$entry" "$dos\\edited.lgp" "$dos\\replacement"
compare "add 100 files, 12,649 entries, 130 MiB" a12649.lgp add "$dos\\edited.lgp" "${hundred[@]}"
compare "add 100 files, 12,649 entries, 49 MiB (char.lgp's size)" c12649.lgp \
    add "$dos\\edited.lgp" "${hundred[@]}"
