#!/usr/bin/env bash
# Runs every benchmark program of a bench build.
set -euo pipefail
dir=${1:-build-bench}
status=0
root=$(cd "$(dirname "$0")/.." && pwd)
# The atlas bench's occupancy peer (maxrects-packer) lives in a folder of its own.
if [[ ! -d "$root/bench/atlas_peer/node_modules" ]] && command -v npm >/dev/null; then
    npm ci --prefix "$root/bench/atlas_peer" --no-audit --no-fund >/dev/null || true
fi
for b in "$dir"/bench/*_bench; do
    [[ -x "$b" ]] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_min_time=0.2 || status=1
done
exit $status
