#!/usr/bin/env bash
# bench/wine-save.sh WIN_BUILD_DIR [RUNS]
# Under Wine: File > Save of the main window against tesserine-cli.exe add of the same
# change (one 1 MiB entry of a 741-entry 130 MiB archive replaced; 100 files added to a
# 12,649-entry 130 MiB archive), rounds alternating on fresh copies. Goal at most 1.2.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: bench/wine-save.sh WIN_BUILD_DIR [RUNS]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
win=$(cd "$1" && pwd)
runs=${2:-5}
. "$root/scripts/wine-session"
wine_session_start "$win/wineprefix"
"$win/wine-exec" "$win/bench/window/save_bench.exe" "$runs" </dev/null
