#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time, each with its own corpus folder.
set -euo pipefail
dir=${1:-build-fuzz}
seconds=${2:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
# Undefined behaviour fails the run instead of scrolling past in the log.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
for f in "$dir"/fuzz/*_fuzz; do
    [[ -x "$f" ]] || continue
    name=$(basename "$f")
    corpus="$dir/corpus/$name"
    mkdir -p "$corpus"
    corpus=$(cd "$corpus" && pwd)  # absolute: a target may change its working folder
    seeds="$root/fuzz/seeds/${name%_fuzz}"
    echo "== $name for ${seconds}s"
    args=("$corpus")
    [[ -d "$seeds" ]] && args+=("$seeds")
    log="$dir/$name.log"
    # The script-surface target makes calls that may open connections: give it no network.
    run=()
    if [[ $name == script_misuse_fuzz ]] && unshare -rn true 2>/dev/null; then run=(unshare -rn); fi
    if "${run[@]}" "$f" -max_total_time="$seconds" -print_final_stats=1 "${args[@]}" >"$log" 2>&1; then
        grep -E '^stat::(number_of_executed_units|new_units_added|peak_rss_mb)' "$log" || true
    else
        cat "$log"
        status=1
    fi
done
exit $status
