"""Converts every golden data file with tarvex-convert and compares the CSV files, the printed
rows and the exit status byte for byte with the expected ones under expected/<name>/, once with
one thread, once with two and once with the default number (the output must not depend on it).

Usage: compare_golden.py TARVEX_CONVERT GOLDEN_DIR [--bless]
       compare_golden.py --example EXAMPLE_DECODE GOLDEN_DIR

The first line of a CSV file holds the day it was written; it must be today's date, and is
compared as 00-00-0000. With --bless the expected files are written from this run instead.
With --example the library's example program is run on the undamaged files and only its CSV
files are compared (it prints nothing and takes the date in UTC).

TARVEX_TEST_RUNNER, when set, is the program that runs the programs under test (Wine for the
Windows build).
"""

import datetime
import os
import re
import shutil
import subprocess
import sys
import tempfile

DATE_LINE = re.compile(rb'^("Tarvex     )(\d\d-\d\d-\d\d\d\d)(")')
NO_DATE = b"00-00-0000"
RUNNER = [os.environ["TARVEX_TEST_RUNNER"]] if os.environ.get("TARVEX_TEST_RUNNER") else []


def today_texts():
    days = [datetime.date.today(), datetime.date.today() - datetime.timedelta(days=1)]
    return {d.strftime("%m-%d-%Y").encode() for d in days}


def without_date(name, data, any_day=False):
    match = DATE_LINE.match(data)
    if match is None:
        raise AssertionError(f"{name}: the first line does not hold the product and a date")
    if not any_day and match.group(2) not in today_texts():
        raise AssertionError(f"{name}: the first line's date {match.group(2)!r} is not today")
    return data[:match.start(2)] + NO_DATE + data[match.end(2):]


def run_example(example, golden, data_file):
    with tempfile.TemporaryDirectory() as out:
        subprocess.run(RUNNER + [os.path.abspath(example),
                                 os.path.abspath(os.path.join(golden, data_file))],
                       cwd=out, check=True)
        made = {}
        for name in sorted(os.listdir(out)):
            with open(os.path.join(out, name), "rb") as f:
                made[name] = without_date(name, f.read(), any_day=True)
    return made


def run(convert, golden, data_file, jobs=None):
    """Returns {file name: bytes} of what one conversion leaves."""
    with tempfile.TemporaryDirectory() as out:
        # Run in the golden folder, so that messages name the file as the expected ones do.
        options = [] if jobs is None else ["--jobs", str(jobs)]
        command = RUNNER + [os.path.abspath(convert)] + options + ["--output-dir", out, data_file]
        result = subprocess.run(command, cwd=golden, capture_output=True)
        made = {}
        for name in sorted(os.listdir(out)):
            with open(os.path.join(out, name), "rb") as f:
                made[name] = without_date(name, f.read())
    stdout, stderr = result.stdout, result.stderr
    if RUNNER:
        # Windows' standard streams are text streams: their lines end CR LF, as every Windows
        # program's do. The CSV files are compared as they are.
        stdout, stderr = stdout.replace(b"\r\n", b"\n"), stderr.replace(b"\r\n", b"\n")
    made["screen.txt"] = stdout
    made["status.txt"] = b"exit status %d\n" % result.returncode + stderr
    return made


def expected(folder):
    found = {}
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), "rb") as f:
            found[name] = f.read()
    return found


def first_difference(a, b):
    for i, (x, y) in enumerate(zip(a, b)):
        if x != y:
            return i
    return min(len(a), len(b))


def main():
    example = sys.argv[1] == "--example"
    args = sys.argv[2:] if example else sys.argv[1:]
    convert, golden = args[0], args[1]
    bless = "--bless" in args[2:]
    inputs = sorted(n for n in os.listdir(golden) if n.endswith(".DAT"))
    if example:
        inputs = [n for n in inputs if n != "damaged.DAT"]
    if not inputs:
        print(f"no golden data files in {golden}")
        return 1
    failures = []
    runs = [(data_file, None) for data_file in inputs]
    if not example and not bless:
        runs = [(data_file, jobs) for data_file in inputs for jobs in (1, 2, None)]
    for data_file, jobs in runs:
        folder = os.path.join(golden, "expected", data_file[:-4])
        made = run_example(convert, golden, data_file) if example else run(convert, golden,
                                                                           data_file, jobs)
        label = data_file if jobs is None else f"{data_file} (--jobs {jobs})"
        if bless:
            shutil.rmtree(folder, ignore_errors=True)
            os.makedirs(folder)
            for name, data in made.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
            print(f"blessed {folder}: {len(made)} files")
            continue
        want = expected(folder) if os.path.isdir(folder) else {}
        if example:
            want = {n: d for n, d in want.items() if n.endswith(".CSV")}
        if sorted(want) != sorted(made):
            failures.append(f"{label}: made {sorted(made)}, expected {sorted(want)}")
            continue
        for name in sorted(want):
            if want[name] != made[name]:
                at = first_difference(want[name], made[name])
                failures.append(f"{label}: {name} differs from byte {at}: "
                                f"expected {want[name][at:at + 40]!r}, "
                                f"made {made[name][at:at + 40]!r}")
    for failure in failures:
        print(failure)
    if not bless:
        print(f"{len(inputs)} golden data files, {len(runs)} runs, {len(failures)} differences")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
