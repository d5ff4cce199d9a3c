#!/usr/bin/env bash
# bench/png_compare.sh BUILD_DIR [WORK_DIR] [RUNS]
# In one run on the same archive of 3,000 textures (64, 128 and 256 pixels square, 8-bit):
# times `tesserine-cli extract --png` against `tesserine-cli extract` of the same entries,
# alternating, and reports the peak RSS of both. Goal: --png at most 2x the plain run.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_setup png_compare "" "$@"
texgen=$build/bench/texgen
[ -x "$texgen" ] || { echo "png_compare.sh: $texgen missing" >&2; exit 1; }

archive=$work/textures.lgp
"$texgen" "$archive" 3000
fresh() { rm -rf "$work/out"; mkdir "$work/out"; }
: >"$work/t.plain"
: >"$work/t.png"
echo "== 3,000 textures, $(($(stat -c %s "$archive") / 1024)) KiB, $runs runs each, alternating," \
    "$(nproc) cores"
for _ in $(seq "$runs"); do
    fresh
    t0=$(now); "$cli" extract "$archive" "$work/out" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.plain"
    fresh
    t0=$(now); "$cli" extract --png "$archive" "$work/out" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.png"
done
echo "tesserine-cli extract:       $(stats <"$work/t.plain")"
echo "tesserine-cli extract --png: $(stats <"$work/t.png")"
awk -v a="$(median <"$work/t.png")" -v b="$(median <"$work/t.plain")" \
    'BEGIN { printf "median --png against plain: %.2fx (goal at most 2x)\n", a / b }'
fresh
[ "$(find "$work/out" -name '*.png' | wc -l)" = 0 ]
"$cli" extract --png "$archive" "$work/out" >/dev/null
[ "$(find "$work/out" -name '*.png' | wc -l)" = 3000 ] || { echo "png_compare.sh: not 3,000 PNGs" >&2; exit 1; }
echo "PNG bytes: $(find "$work/out" -type f -printf '%s\n' | awk '{ s += $1 } END { printf "%d", s }')" \
    "($(du -sk "$work/out" | cut -f1) KiB on disk)"
fresh
plain_rss=$(/usr/bin/time -f %M "$cli" extract "$archive" "$work/out" 2>&1 >/dev/null | tail -n 1)
fresh
png_rss=$(/usr/bin/time -f %M "$cli" extract --png "$archive" "$work/out" 2>&1 >/dev/null | tail -n 1)
echo "peak RSS: extract ${plain_rss} KiB, extract --png ${png_rss} KiB"
