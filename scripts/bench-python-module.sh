#!/usr/bin/env bash
# A heavy data file (129 flights of 130,000 bytes) into pandas frames with the Python module,
# against tarvex-convert --jobs 1 on the same file, in alternating rounds (release preset).
#   scripts/bench-python-module.sh [ROUNDS]   (11)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-release.sh tarvex-convert tarvex-sample tarvex_python_module
bin=$PWD/build/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$bin/tools/tarvex-sample" -n 129 -b 130000 --output heavy.DAT --force >/dev/null
/usr/bin/python3 - "$bin" "${1:-11}" <<'PY'
import os, shutil, statistics, subprocess, sys, time
bin, rounds = sys.argv[1], int(sys.argv[2])

def convert():
    shutil.rmtree("out", ignore_errors=True)
    os.mkdir("out")
    t = time.perf_counter()
    subprocess.run([bin + "/tools/tarvex-convert", "-q", "--jobs", "1", "-o", "out", "heavy.DAT"],
                   check=True)
    return time.perf_counter() - t

def frames():
    # A fresh interpreter each round, timed after the imports (pandas alone takes some 200 ms).
    code = ("import tarvex, time\nt = time.perf_counter()\nd = tarvex.read('heavy.DAT')\n"
            "frames = [f.frame for f in d.flights]\nprint(time.perf_counter() - t)")
    out = subprocess.run(["/usr/bin/python3", "-c", code], check=True, capture_output=True,
                         text=True, env=dict(os.environ, PYTHONPATH=bin + "/python")).stdout
    return float(out)

runs = [("tarvex-convert -q --jobs 1", convert, []), ("tarvex.read + every frame", frames, [])]
for r in range(rounds):
    for name, run, times in runs if r % 2 == 0 else runs[::-1]:
        times.append(run())
base = min(runs[0][2]), statistics.median(runs[0][2])
for name, _, times in runs:
    best, median = min(times), statistics.median(times)
    print(f"{name:28s} best {best * 1000:6.1f} ms  median {median * 1000:6.1f} ms  "
          f"x convert {best / base[0]:.2f} / {median / base[1]:.2f}")
PY
