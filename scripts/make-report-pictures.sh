#!/usr/bin/env bash
# Makes the README's pictures of tarvex-report from generated data files: docs/report.png (a
# data file's flights table and the charts of a flight with a hot cylinder) and
# docs/report-history.png (the engine history of three files, one of them a second download).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset dev >/dev/null
cmake --build --preset dev -j6 --target tarvex-report tarvex-sample >/dev/null
bin=$PWD/build/dev/tools
docs=$PWD/docs
browser=$(command -v chromium || command -v chromium-browser)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/tarvex-sample" --flights 8 --bytes-per-flight 24000 --exceedances --seed 5 --output R030315.DAT
"$bin/tarvex-sample" --flights 8 --bytes-per-flight 24000 --exceedances --seed 5 --day 17 \
    --first-flight 9 --output R030317.DAT
cp R030317.DAT R030317A.DAT
"$bin/tarvex-report" --quiet R030315.DAT
"$bin/tarvex-report" --quiet --output history.html R030315.DAT R030317.DAT R030317A.DAT

shot() {  # shot PAGE PICTURE: the page in a frame 1100 px wide, opened at its fragment
    printf '<!DOCTYPE html><body style="margin:0"><iframe src="%s" style="width:1100px;height:1500px;border:0"></iframe></body>' "$1" >frame.html
    "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --user-data-dir="$work/profile" \
        --allow-file-access-from-files --virtual-time-budget=3000 --window-size=1100,1500 \
        --screenshot="$2" "file://$work/frame.html" 2>/dev/null
}
shot 'R030315.html#file0' "$docs/report.png"
shot 'history.html' "$docs/report-history.png"
ls -l "$docs/report.png" "$docs/report-history.png"
