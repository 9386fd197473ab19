#!/usr/bin/env bash
# Makes the README's pictures of tarvex-report from generated data files: docs/report.png (a
# data file's flights table and the charts of a flight with a hot cylinder),
# docs/report-history.png (the engine history of three files, one of them a second download)
# and docs/report-lean.png (the lean test of a flight, its cylinders peaking in a given order).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev -j6 --target tarvex-report tarvex-sample >/dev/null
bin=$PWD/build/dev/tools
docs=$PWD/docs
browser=$(command -v chromium || command -v chromium-browser)
# Chromium will not start as root without --no-sandbox; an ordinary user keeps its sandbox.
sandbox=()
if [ "$(id -u)" -eq 0 ]; then sandbox=(--no-sandbox); fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/tarvex-sample" --flights 8 --bytes-per-flight 24000 --exceedances --seed 5 --output R030315.DAT
"$bin/tarvex-sample" --flights 8 --bytes-per-flight 24000 --exceedances --seed 5 --day 17 \
    --first-flight 9 --output R030317.DAT
cp R030317.DAT R030317A.DAT
"$bin/tarvex-sample" --flights 1 --bytes-per-flight 24000 --seed 5 --lean-test 2,5,1,3,6,4 \
    --output L030315.DAT
"$bin/tarvex-report" --quiet R030315.DAT
"$bin/tarvex-report" --quiet --output history.html R030315.DAT R030317.DAT R030317A.DAT
"$bin/tarvex-report" --quiet --output lean.html L030315.DAT

shot() {  # shot PAGE PICTURE [HEIGHT]: the page in a frame 1100 px wide, opened at its fragment
    local height=${3:-1500}
    printf '<!DOCTYPE html><body style="margin:0"><iframe src="%s" style="width:1100px;height:%spx;border:0"></iframe></body>' "$1" "$height" >frame.html
    "$browser" --headless "${sandbox[@]}" --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
        --allow-file-access-from-files --virtual-time-budget=3000 --window-size=1100,"$height" \
        --screenshot="$2" "file://$work/frame.html" 2>/dev/null
}
shot 'R030315.html#a0-file0' "$docs/report.png"
shot 'history.html' "$docs/report-history.png"
# The lean test stands at the top of its flight's section.
flight=$(grep -o '<section class="flight" id="[^"]*"' lean.html | head -1 | sed 's/.*id="//; s/"$//')
shot "lean.html#$flight" "$docs/report-lean.png" 760
ls -l "$docs/report.png" "$docs/report-history.png" "$docs/report-lean.png"
