# Sourced by the comparison scripts. `bench_setup NAME "TOOL..." BUILD_DIR [WORK_DIR] [RUNS]`
# sets build, cli, gen, runs and work (a fresh folder under /dev/shm or $TMPDIR, removed at
# exit, unless WORK_DIR is given) and checks that the tools are there.
bench_setup() {
    local name=$1 extra=$2
    shift 2
    if [ $# -lt 1 ] || [ $# -gt 3 ]; then
        echo "usage: bench/$name.sh BUILD_DIR [WORK_DIR] [RUNS]" >&2
        exit 2
    fi
    build=$(cd "$1" && pwd)
    cli=$build/src/cli/tesserine-cli
    gen=$build/tests/support/lgpgen
    runs=${3:-5}
    local tool
    for tool in "$cli" "$gen" /usr/bin/time $extra; do
        command -v "$tool" >/dev/null || { echo "$name.sh: $tool missing" >&2; exit 1; }
    done
    if [ -n "${2:-}" ]; then
        work=$2
        mkdir -p "$work"
    else
        local parent=/dev/shm
        [ -d "$parent" ] && [ -w "$parent" ] || parent=${TMPDIR:-/tmp}
        work=$(mktemp -d "$parent/tesserine-$name.XXXXXX")
        trap 'rm -rf "$work"' EXIT
    fi
}

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f\n", b - a }'; }
# the median of the numbers on stdin
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# min and median of the numbers on stdin
stats() {
    local values
    values=$(sort -g)
    printf "min %.3f s, median %.3f s" "$(head -n 1 <<<"$values")" "$(median <<<"$values")"
}
