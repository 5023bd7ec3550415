#!/usr/bin/env bash
# Runs the demo game through the runner.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$root/$build/demo-data"
exec "$root/$build/apps/reelhost/reelhost" \
    --package "$root/demo/package" \
    --data "$root/$build/demo-data" \
    --fixed-dt 0.016666 --frames 600 \
    --exec "$root/demo/scripts/demo.lua"
