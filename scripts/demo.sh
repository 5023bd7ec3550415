#!/usr/bin/env bash
# Packages the demo game with reelpack and runs it through the runner: the log shows the whole
# start-up order, the login step through the desktop SDK, the game's bundle loading and a few
# spins; the last frame of the machine's screen is written to BUILD/demo/screen.png.
set -euo pipefail
build=${1:-build}
root=$(cd "$(dirname "$0")/.." && pwd)
bin="$root/$build"
pkg="$bin/demo/package"
data="$bin/demo/data"

rm -rf "$pkg"
mkdir -p "$pkg" "$data"
cp "$root/demo/version.json" "$root/demo/reelkit.json" "$root/demo/sdk-scenario.json" "$pkg/"
# The key text is a setting of the package; reelpack reads it from the environment, never from
# the command line.
REELKIT_SCRIPTKEY=$(sed -n 's/.*"scriptKey": *"\([^"]*\)".*/\1/p' "$root/demo/reelkit.json")
export REELKIT_SCRIPTKEY
"$bin/tools/reelpack/reelpack" scripts "$root/demo/first" "$pkg/unpack_lua.txt"
"$bin/tools/reelpack/reelpack" scripts "$root/demo/main" "$pkg/need_pack_lua.txt"
"$bin/tools/reelpack/reelpack" list "$pkg/need_pack_lua.txt"
unset REELKIT_SCRIPTKEY
# The game's assets (paytable, logo, manifest) as a bundle file that the scripts load.
mkdir -p "$pkg/bundles"
"$bin/tools/reelpack/reelpack" bundle "$root/demo/assets" "$pkg/bundles/game.bundle"
"$bin/tools/reelpack/reelpack" list "$pkg/bundles/game.bundle"

exec "$bin/apps/reelhost/reelhost" \
    --package "$pkg" \
    --data "$data" \
    --screen 1280x720 --screenshot "$bin/demo/screen.png" \
    --fixed-dt 0.016666 --frames 1200
