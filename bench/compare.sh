#!/usr/bin/env bash
# bench/compare.sh BUILD_DIR [WORK_DIR] [RUNS] [SHAPES]
# In one run on the same files, round by round: `tesserine-cli extract` against `tar -xf`
# of a tar holding the same entries and against `cp -r` of the extracted tree; `pack`
# against `tar -cf` of the same folder; `list` against `tar -tf`. The shapes: 12,649
# entries of 49 MB (char.lgp), 100,000 tiny entries, a magic.lgp-like archive of 5,252
# entries with a paths section, 2,000 entries of 256 MiB and 741 of 130 MB. Each ratio is
# the median of the rounds' ratios. Peak RSS of the tools for the extractions. WORK_DIR
# defaults to a fresh folder under /dev/shm (or $TMPDIR); every tool writes to the same
# file system. SHAPES (default "char tiny magic big 741") picks shapes by name.
set -euo pipefail
. "$(dirname "$0")/common.sh"
bench_setup compare "tar cp" "${@:1:3}"
shapes=${4:-char tiny magic big 741}

fresh() { rm -rf "$work/out"; mkdir "$work/out"; }
# the median of the ratios of the lines of two files of times
ratio() { paste "$1" "$2" | awk '{ print $1 / $2 }' | median; }

# A folder of 5,252 files as magic.lgp has them: 1,313 names, each in four folders, so
# that the archive needs its paths section; 1 to 16 KiB each.
magic_tree() {
    local dir=$1 block i f size
    block=$(head -c 12288 /dev/urandom | base64 -w 0)
    for f in battle/magic battle/summon field/magic world/magic; do
        mkdir -p "$dir/$f"
    done
    for i in $(seq 0 1312); do
        size=$(((i * 2654435761 % 16384) + 1024))
        for f in battle/magic battle/summon field/magic world/magic; do
            printf '%s' "${block:i % 64:size}" >"$dir/$f/M$(printf %04d "$i").RSD"
        done
    done
}

# extraction NAME: times the archive $work/NAME.lgp against tar and cp -r of its tree.
extraction() {
    local name=$1
    local archive=$work/$name.lgp ref=$work/$name.ref
    local count
    count=$("$cli" list --tsv "$archive" | tail -n +2 | wc -l)
    echo "== extraction of $name: $count entries, $(stat -c %s "$archive") bytes, $runs rounds"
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
    echo "extract $name against tar -xf: $(ratio "$work/t.cli" "$work/t.tar")x," \
        "against cp -r: $(ratio "$work/t.cli" "$work/t.cp")x"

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
    rm -rf "$work/out"
}

# packing NAME: times pack of the tree $work/NAME.ref against tar -cf of it.
packing() {
    local name=$1 ref=$work/$1.ref
    echo "== pack of $name, $runs rounds"
    : >"$work/t.pack"
    : >"$work/t.tar"
    for _ in $(seq "$runs"); do
        rm -f "$work/packed.lgp"
        t0=$(now); "$cli" pack "$ref" "$work/packed.lgp" >/dev/null; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.pack"
        rm -f "$work/packed.tar"
        t0=$(now); tar -cf "$work/packed.tar" -C "$ref" .; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.tar"
    done
    echo "tesserine-cli pack: $(stats <"$work/t.pack")"
    echo "tar -cf:            $(stats <"$work/t.tar")"
    echo "pack $name against tar -cf: $(ratio "$work/t.pack" "$work/t.tar")x"
    rm -f "$work/packed.lgp" "$work/packed.tar"
}

# listing NAME: times list of $work/NAME.lgp against tar -tf of $work/NAME.tar.
listing() {
    local name=$1
    echo "== listing of $name, $runs rounds"
    : >"$work/t.list"
    : >"$work/t.tar"
    for _ in $(seq "$runs"); do
        t0=$(now); "$cli" list "$work/$name.lgp" >/dev/null; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.list"
        t0=$(now); tar -tf "$work/$name.tar" >/dev/null; t1=$(now)
        elapsed "$t0" "$t1" >>"$work/t.tar"
    done
    echo "tesserine-cli list: $(stats <"$work/t.list")"
    echo "tar -tf:            $(stats <"$work/t.tar")"
    echo "list $name against tar -tf: $(ratio "$work/t.list" "$work/t.tar")x"
}

done_with() { rm -rf "$work/$1.ref" "$work/$1.tar" "$work/$1.lgp"; }

for shape in $shapes; do
    case $shape in
    char)
        "$gen" "$work/char.lgp" 12649 49000000 42 >/dev/null
        extraction char
        packing char
        done_with char
        ;;
    tiny)
        "$gen" "$work/tiny.lgp" 100000 $((100000 * 64)) 42 >/dev/null
        extraction tiny
        listing tiny
        done_with tiny
        ;;
    magic)
        rm -rf "$work/magic.src"
        magic_tree "$work/magic.src"
        "$cli" pack "$work/magic.src" "$work/magic.lgp" >/dev/null
        rm -rf "$work/magic.src"
        extraction magic
        packing magic
        done_with magic
        ;;
    big)
        "$gen" "$work/big.lgp" 2000 $((256 << 20)) 42 >/dev/null
        extraction big
        listing big
        packing big
        done_with big
        ;;
    741)
        "$gen" "$work/741.lgp" 741 130000000 42 >/dev/null
        extraction 741
        done_with 741
        ;;
    *)
        echo "compare.sh: no shape $shape" >&2
        exit 2
        ;;
    esac
done
