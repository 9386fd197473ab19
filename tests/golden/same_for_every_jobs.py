"""Converts generated multi-flight data files, sound and damaged, with one thread and with
several, and checks that the CSV files, the printed rows, standard error and the exit status are
the same byte for byte whatever the number of threads.

Usage: same_for_every_jobs.py TARVEX_CONVERT TARVEX_SAMPLE

TARVEX_TEST_RUNNER, when set, is the program that runs the programs under test (Wine for the
Windows build).
"""

import os
import subprocess
import sys
import tempfile
import unittest

CONVERT = SAMPLE = None
RUNNER = [os.environ["TARVEX_TEST_RUNNER"]] if os.environ.get("TARVEX_TEST_RUNNER") else []
JOBS = [2, 3, 8, None]  # None: the default, one per usable CPU


def generate(path, flights, size, seed, twin=False, first=None):
    # The output named in its own folder: a program run through Wine takes no POSIX path.
    runner = RUNNER if SAMPLE.endswith(".exe") else []
    command = runner + [SAMPLE, "--flights", str(flights), "--bytes-per-flight", str(size),
                        "--seed", str(seed), "--output", os.path.basename(path), "--force"]
    if first is not None:
        command += ["--first-flight", str(first)]
    made = subprocess.run(command + (["--twin"] if twin else []), capture_output=True,
                          cwd=os.path.dirname(path))
    if made.returncode != 0:
        raise AssertionError("%s: status %d: %s" % (" ".join(command), made.returncode,
                                                    made.stderr.decode(errors="replace")))
    with open(path, "rb") as f:
        return f.read()


def flights_start(data):
    """The offset of the first flight's first byte: after the "$L" line."""
    at = data.index(b"\n$L")
    return data.index(b"\n", at + 1) + 1


def damaged(data, every):
    """Flips one byte every `every` bytes of the flights: bad records, bad flight headers and
    records read from the wrong byte, as a worn cable gives them."""
    out = bytearray(data)
    for i in range(flights_start(data) + 7, len(out) - 20, every):
        out[i] ^= 0x5A
    return bytes(out)


def convert(data, jobs, taken=()):
    """What one conversion leaves: {name: bytes} of the CSV files (the date line cut off), the
    rows, standard error and the exit status. Names in `taken` exist in the folder first. data:
    the bytes of one data file, or a list of (name, bytes) converted in one run."""
    files = data if isinstance(data, list) else [("R030315.DAT", data)]
    with tempfile.TemporaryDirectory() as work:
        for name, content in files:
            with open(os.path.join(work, name), "wb") as f:
                f.write(content)
        for name in taken:
            with open(os.path.join(work, name), "wb") as f:
                f.write(b"kept")
        options = [] if jobs is None else ["--jobs", str(jobs)]
        command = RUNNER + [CONVERT] + options + [name for name, _ in files]
        result = subprocess.run(command, cwd=work, capture_output=True)
        made = {}
        for name in sorted(os.listdir(work)):
            if name.endswith(".CSV"):
                with open(os.path.join(work, name), "rb") as f:
                    content = f.read()
                made[name] = content[content.find(b"\r\n"):] if name not in taken else content
    return made, result.stdout, result.stderr, result.returncode


def all_names(flight):
    letters = [""] + [chr(64 + n) for n in range(1, 27)] + ["A" + chr(64 + n) for n in range(1, 27)]
    return ["F%05d%s.CSV" % (flight, s) for s in letters]


class SameForEveryNumberOfThreads(unittest.TestCase):
    def check(self, data, taken=()):
        one = convert(data, 1, taken)
        self.assertTrue(one[0], "no CSV file was made")
        for jobs in JOBS:
            with self.subTest(jobs=jobs):
                files, out, err, status = convert(data, jobs, taken)
                self.assertEqual(sorted(files), sorted(one[0]))
                for name in one[0]:
                    self.assertEqual(files[name], one[0][name], name)
                self.assertEqual(out, one[1])
                self.assertEqual(err, one[2])
                self.assertEqual(status, one[3])
        return one

    def test_sound_files(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "g.DAT")
            self.assertEqual(self.check(generate(path, 40, 20000, 3))[3], 0)
            self.check(generate(path, 17, 9000, 4, twin=True))

    def test_damaged_and_short_files(self):
        with tempfile.TemporaryDirectory() as d:
            data = generate(os.path.join(d, "g.DAT"), 30, 12000, 5)
            for every in (997, 4099, 30011):
                with self.subTest(every=every):
                    self.assertEqual(self.check(damaged(data, every))[3], 1)
            # Ends inside the flights: the note, a flight cut short, flights with no bytes.
            self.assertEqual(self.check(data[:len(data) * 2 // 3])[3], 1)

    def test_names_taken_and_used_up(self):
        # Flight 5 finds its plain name and the next two taken; flight 9 finds all 53 taken and
        # gets the two message rows and no file; the flights after them are named as usual.
        with tempfile.TemporaryDirectory() as d:
            data = generate(os.path.join(d, "g.DAT"), 20, 8000, 6)
        taken = all_names(5)[:3] + all_names(9)
        files, out = self.check(data, taken)[:2]
        self.assertIn("F00005C.CSV", files)
        self.assertIn(b"Remove Multiple Flight Files named: F00009$$.CSV", out)
        self.assertTrue(all(files[n] == b"kept" for n in all_names(9)))
        self.assertIn("F00010.CSV", files)

    def test_a_folder_of_small_files(self):
        # Small files converted side by side: their flights share numbers, so each name's
        # suffix depends on the files before it; they differ in size, so they end in another
        # order than they were begun; among them a damaged file, one that is no data file, one
        # with a flight whose names are all taken, and a large one decoded flight by flight.
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "g.DAT")
            files = []
            for i in range(24):
                data = generate(path, 3, 1500 + 700 * (i % 7), 10 + i, first=1 + i % 5)
                files.append(("R%04d.DAT" % i, damaged(data, 1009) if i == 9 else data))
            files[5] = ("R0005.DAT", b"no data file\n")
            files.insert(16, ("BIG.DAT", generate(path, 12, 30000, 7, first=2)))
            files.append(("R0099.DAT", generate(path, 3, 2000, 8, first=8)))
        taken = all_names(3)[:2] + all_names(10)
        made, out = self.check(files, taken)[:2]
        self.assertIn("F00003P.CSV", made, sorted(made))
        self.assertIn(b"Remove Multiple Flight Files named: F00010$$.CSV", out)


if __name__ == "__main__":
    CONVERT, SAMPLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
