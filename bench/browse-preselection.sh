#!/usr/bin/env bash
# bench/browse-preselection.sh WIN_BUILD_DIR [RUNS]
# Under Wine: RUNS times (10 when not given) the end-to-end test of the folder browser,
# each run fresh starts of Tesserine.exe (a stored "ExtractDir" four levels below C: and
# below Z:, once at 96 and twice at 144 dpi) through the window's own Extract. Prints how many
# starts showed the stored folder selected, in all and per place and scale.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: bench/browse-preselection.sh WIN_BUILD_DIR [RUNS]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "$1" && pwd)
runs=${2:-10}
test=$win/tests/e2e/e2e_tests.exe
[ -f "$test" ] || { echo "browse-preselection.sh: $test missing" >&2; exit 1; }
log=$(mktemp "${TMPDIR:-/tmp}/tesserine-preselection.XXXXXX")
trap 'rm -f "$log"' EXIT
. "$root/scripts/wine-session"
wine_session_start "$win/wineprefix"
# The session's own trap replaced the one above.
trap 'rm -f "$log"; wine_session_stop' EXIT

for _ in $(seq "$runs"); do
    # A failed start fails the test; the count below is what matters here.
    "$win/wine-exec" "$test" --gtest_filter='FolderBrowserOfTheWindow.*' </dev/null 2>&1 |
        tr -d '\r' | grep -F '[preselection]' >>"$log" || true
done
# "C:\tesserine browse 42\b-c\d e\f at 96 dpi: selected" -> place "C:", scale "96 dpi".
awk '
    {
        place = substr($2, 1, 2)
        match($0, / at [0-9]+ dpi/)
        scale = substr($0, RSTART + 4, RLENGTH - 4)
        ok = ($0 ~ /: selected$/)
        key = place " " scale
        n[key]++; s[key] += ok; total++; good += ok
    }
    END {
        for (k in n) printf "%-14s %d of %d starts selected\n", k, s[k], n[k]
        printf "all            %d of %d fresh starts selected\n", good, total
    }' "$log" | sort
