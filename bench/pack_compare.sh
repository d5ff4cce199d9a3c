#!/usr/bin/env bash
# bench/pack_compare.sh BUILD_DIR [WORK_DIR] [RUNS]
# In one run on the same folder: times `tesserine-cli pack` of 2,000 files, 256 MiB, against
# `tar -cf` of the same folder, alternating, and reports the peak RSS of both. WORK_DIR
# defaults to a fresh folder under /dev/shm (or $TMPDIR); both write to the same file system.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_setup pack_compare "tar cmp" "$@"

echo "== preparing in $work"
"$gen" "$work/original.lgp" 2000 $((256 << 20)) 42
rm -rf "$work/files"
mkdir "$work/files"
"$cli" extract "$work/original.lgp" "$work/files" >/dev/null

echo "== packing 2,000 files, 256 MiB, $runs runs each, alternating"
: >"$work/t.pack"
: >"$work/t.tar"
for _ in $(seq "$runs"); do
    rm -f "$work/packed.lgp"
    t0=$(now); "$cli" pack "$work/files" "$work/packed.lgp" >/dev/null; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.pack"
    rm -f "$work/packed.tar"
    t0=$(now); tar -cf "$work/packed.tar" -C "$work/files" .; t1=$(now)
    elapsed "$t0" "$t1" >>"$work/t.tar"
done
echo "tesserine-cli pack: $(stats <"$work/t.pack")"
echo "tar -cf:            $(stats <"$work/t.tar")"

# Same rows (names and sizes) as the archive the files came from.
cmp -s <("$cli" list --tsv "$work/packed.lgp" | cut -f1,2) \
    <("$cli" list --tsv "$work/original.lgp" | cut -f1,2) ||
    { echo "pack_compare.sh: the packed archive lists other rows" >&2; exit 1; }
rm -f "$work/packed.lgp"
pack_rss=$(/usr/bin/time -f %M "$cli" pack "$work/files" "$work/packed.lgp" 2>&1 >/dev/null | tail -n 1)
rm -f "$work/packed.tar"
tar_rss=$(/usr/bin/time -f %M tar -cf "$work/packed.tar" -C "$work/files" . 2>&1 | tail -n 1)
largest=$("$cli" list --tsv "$work/original.lgp" | awk -F'\t' 'NR > 1 && $2 > m { m = $2 } END { print m + 0 }')
echo "peak RSS: tesserine-cli ${pack_rss} KiB, tar ${tar_rss} KiB; largest file $((largest / 1024)) KiB"
rm -rf "$work/files"
