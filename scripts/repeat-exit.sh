#!/usr/bin/env bash
# Runs the "quit while worker jobs run" case N times (default 50) and counts the runs that did
# not exit cleanly with status 0 (a crash shows as 128 + the signal number).
set -uo pipefail
build=${1:-build}
runs=${2:-50}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/package"
bad=0
for ((i = 1; i <= runs; i++)); do
    rm -rf "$work/data"
    LUA_PATH_5_4="$root/tests/lua/?.lua;;" "$build/apps/reelhost/reelhost" --package "$work/package" \
        --data "$work/data" --fixed-dt 0.02 --frames 20000 \
        --exec "$root/tests/lua/runner/quit_during_jobs.lua" >"$work/out.log" 2>&1
    rc=$?
    if [[ $rc -ne 0 ]]; then
        bad=$((bad + 1))
        echo "run $i: exit status $rc"
    fi
done
echo "quit during worker jobs: $((runs - bad)) of $runs runs clean"
[[ $bad -eq 0 ]]
