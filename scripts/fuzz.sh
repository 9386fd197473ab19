#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds each (default 30), all at once, starting
# from the checked-in seeds, and prints the executions and findings of each. Exits non-zero on a
# finding; the inputs that failed are kept in build/fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
targets=(fuzz_header_line fuzz_flight fuzz_data_file fuzz_port_config)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" --target "${targets[@]}" >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
    mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
    build/fuzz/fuzz/"$t" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=2048 \
        -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" "fuzz/corpus/$t" \
        >"$work/$t/log" 2>&1 &
done
wait || true

status=0
printf '%-18s %12s %9s\n' target executions findings
for t in "${targets[@]}"; do
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t/log" | grep -o '[0-9]*$' || true)
    findings=$(find "$work/$t/artifacts" -type f | wc -l)
    printf '%-18s %12s %9s\n' "$t" "${execs:-0}" "$findings"
    if [ "$findings" -ne 0 ] || [ -z "$execs" ]; then
        status=1
        mkdir -p build/fuzz-findings
        cp "$work/$t/artifacts/"* build/fuzz-findings/ 2>/dev/null || true
        tail -n 40 "$work/$t/log"
    fi
done
exit $status
