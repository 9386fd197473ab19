#!/usr/bin/env bash
# Measures tarvex-report on large generated data files (129 flights of 130,000 bytes each):
# peak resident memory for 1, 3 and 10 files; time for 10 files against tarvex-convert (its
# default threads) on the same files, in alternating rounds (report, convert, convert,
# report, ...), best and median; the page's size; and how long headless chromium takes to
# open it and take a screenshot, against an empty page (the browser's own start).
#   FILES (10), ROUNDS (3), PEAKS (the numbers of files whose peak memory is measured: "1 3
#   FILES"; more files than FILES are generated for it, e.g. PEAKS="1 10 100")
set -euo pipefail
cd "$(dirname "$0")/.."

files=${FILES:-10}
rounds=${ROUNDS:-3}
peaks=${PEAKS:-"1 3 $files"}
made=$files
for n in $peaks; do (( n > made )) && made=$n; done
scripts/build-release.sh tarvex-report tarvex-convert tarvex-sample
bin=$PWD/build/release/tools

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
names=()
for seed in $(seq 1 "$made"); do
    name=$(printf 'R03%04d.DAT' "$seed")
    "$bin/tarvex-sample" --flights 129 --bytes-per-flight 130000 --seed "$seed" --output "$name"
    names+=("$name")
done
echo "data files: $files x $(stat -c %s "${names[0]}") bytes"

peak() {  # peak resident kB of a command
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1
}
for n in $peaks; do
    rm -f m.html
    start=$(date +%s.%N)
    kb=$(peak "$bin/tarvex-report" --quiet -o m.html "${names[@]:0:n}")
    echo "tarvex-report, $n file(s): peak $kb kB, $(echo "$(date +%s.%N) - $start" | bc) s"
done

names=("${names[@]:0:files}")
seconds() {  # wall seconds of a command
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc
}
report_times=() convert_times=()
for r in $(seq 1 "$rounds"); do
    run_report() { rm -f page.html; seconds "$bin/tarvex-report" --quiet -o page.html "${names[@]}"; }
    run_convert() { rm -rf csv; mkdir csv; seconds "$bin/tarvex-convert" --quiet -o csv "${names[@]}"; }
    if (( r % 2 )); then
        report_times+=("$(run_report)"); convert_times+=("$(run_convert)")
    else
        convert_times+=("$(run_convert)"); report_times+=("$(run_report)")
    fi
done
stats() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {printf "best %.2f s, median %.2f s", a[1], a[int((NR+1)/2)]}'; }
echo "tarvex-report, $files files: $(stats "${report_times[@]}")"
echo "tarvex-convert, $files files: $(stats "${convert_times[@]}")"
echo "page: $(stat -c %s page.html) bytes"

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -n "$browser" ]; then
    # Chromium will not start as root without --no-sandbox; an ordinary user keeps its sandbox.
    sandbox=()
    if [ "$(id -u)" -eq 0 ]; then sandbox=(--no-sandbox); fi
    echo '<!DOCTYPE html><title>empty</title>' >empty.html
    open_page() {
        seconds "$browser" --headless "${sandbox[@]}" --disable-gpu --hide-scrollbars \
            --user-data-dir="$work/profile" --window-size=1280,1000 --screenshot="$work/shot.png" \
            "file://$work/$1" 2>/dev/null
    }
    open_page empty.html >/dev/null  # the first start sets up the profile
    echo "chromium: empty page $(open_page empty.html) s, the report $(open_page page.html) s"
fi
