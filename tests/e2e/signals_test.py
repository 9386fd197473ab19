"""Both programs answer SIGINT, SIGTERM and SIGHUP within a fraction of a second while they
de-compress a large data file (129 flights), on one thread and on several, or read a header that
never ends, and leave only CSV files that are whole (or, for a flight cut off in the interactive
program, plainly marked): tarvex-convert finishes the flight it is on and removes files made
ahead; tarvex marks the file it is writing "Interrupted" in its duration.

Usage: signals_test.py TARVEX TARVEX_CONVERT TARVEX_SAMPLE
"""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal import NO_PORT, Terminal, open_chooser  # noqa: E402

TARVEX = CONVERT = SAMPLE = None
ANSWER_WITHIN = 0.5  # seconds from the signal to the end of the process


def after_date_line(data):
    return data[data.find(b"\r\n"):]


class Signals(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="tarvex-signals-")
        cls.data = os.path.join(cls.work, "R031230.DAT")
        subprocess.run([SAMPLE, "--flights", "129", "--bytes-per-flight", "130000", "--seed", "2",
                        "--output", cls.data], check=True, capture_output=True)
        cls.reference = os.path.join(cls.work, "reference")
        os.mkdir(cls.reference)
        subprocess.run([CONVERT, "--quiet", "--output-dir", cls.reference, cls.data], check=True)

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["rm", "-rf", cls.work])

    def check_left(self, folder, marked_allowed):
        """Every CSV file left is the reference file of its name; with marked_allowed, one may
        instead be the start of it with "Interrupted" as its duration."""
        names = sorted(n for n in os.listdir(folder) if n.endswith(".CSV"))
        marked = 0
        for name in names:
            with open(os.path.join(folder, name), "rb") as f:
                ours = after_date_line(f.read())
            with open(os.path.join(self.reference, name), "rb") as f:
                whole = after_date_line(f.read())
            if ours == whole:
                continue
            self.assertTrue(marked_allowed and b'"Duration Interrupted' in ours, name)
            cut = ours.index(b"Interrupted")
            self.assertEqual(ours[cut + 16:], whole[cut + 16:len(ours)], name)
            marked += 1
        self.assertLessEqual(marked, 1)
        # The flights left are the first ones: no file made ahead stays behind.
        self.assertEqual(names, ["F%05d.CSV" % n for n in range(1, len(names) + 1)])
        return names

    def test_tarvex_convert(self):
        for jobs in (1, 2, None):
            for how in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
                with self.subTest(jobs=jobs, signal=how), tempfile.TemporaryDirectory() as out:
                    # The file three times over, so that a run on many threads lasts long enough.
                    command = [CONVERT, "--output-dir", out] + [self.data] * 3
                    if jobs is not None:
                        command += ["--jobs", str(jobs)]
                    run = subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                           stderr=subprocess.PIPE)
                    while not any(n.endswith(".CSV") for n in os.listdir(out)):
                        time.sleep(0.002)
                    sent = time.monotonic()
                    run.send_signal(how)
                    run.wait(timeout=10)
                    took = time.monotonic() - sent
                    self.assertEqual(run.returncode, 128 + how)
                    self.assertLess(took, ANSWER_WITHIN)
                    self.assertIn(b"-Program Interrupted", run.stderr.read())
                    run.stderr.close()
                    left = self.check_left(out, marked_allowed=False)
                    self.assertLess(len(left), 129 * 3)

    def test_tarvex(self):
        # Pinned to one CPU the run decodes each flight in its turn; to two, side by side.
        mask = os.sched_getaffinity(0)
        self.addCleanup(os.sched_setaffinity, 0, mask)
        for cpus, how in (({min(mask)}, signal.SIGTERM), (set(sorted(mask)[:2]), signal.SIGINT)):
            with self.subTest(cpus=len(cpus)):
                os.sched_setaffinity(0, cpus)
                term = Terminal(TARVEX, env=NO_PORT)
                self.addCleanup(term.close)
                with open(self.data, "rb") as f, \
                        open(os.path.join(term.folder, "R031230.DAT"), "wb") as g:
                    g.write(f.read())
                term.start()
                open_chooser(term)
                term.send("Enter")
                term.wait_for("Flt#", timeout=10)
                pid = term.pid()
                sent = time.monotonic()
                os.kill(pid, how)
                status = term.wait_for_exit(timeout=5)
                took = time.monotonic() - sent
                self.assertEqual(status, 128 + how)
                # The exit status is read by polling, so a little more time is allowed here.
                self.assertLess(took, ANSWER_WITHIN + 0.2)
                self.assertIn("-Program Interrupted", term.screen())
                left = self.check_left(term.folder, marked_allowed=True)
                self.assertLess(len(left), 129, "the run ended before the signal")

    def test_a_header_that_never_ends(self):
        # One sound header line (so that the file is taken for a data file), then gigabytes of
        # zero bytes without a line feed: the header is still being read when the signal comes.
        # Sparse, so the file costs no disk.
        with tempfile.TemporaryDirectory() as work:
            endless = os.path.join(work, "R031230.DAT")
            with open(endless, "wb") as f:
                f.write(b"$U,AB*7A\r\n")
                f.truncate(4 << 30)
            with self.subTest(program="tarvex-convert"):
                run = subprocess.Popen([CONVERT, "--output-dir", work, endless],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
                time.sleep(0.3)
                sent = time.monotonic()
                run.send_signal(signal.SIGTERM)
                run.wait(timeout=10)
                took = time.monotonic() - sent
                self.assertEqual(run.returncode, 128 + signal.SIGTERM)
                self.assertLess(took, ANSWER_WITHIN)
                self.assertIn(b"-Program Interrupted", run.stderr.read())
                run.stderr.close()
            with self.subTest(program="tarvex"):
                term = Terminal(TARVEX, env=NO_PORT)
                self.addCleanup(term.close)
                with open(os.path.join(term.folder, "R031230.DAT"), "wb") as f:
                    f.truncate(4 << 30)
                term.start()
                open_chooser(term)
                term.send("Enter")
                time.sleep(0.3)
                sent = time.monotonic()
                os.kill(term.pid(), signal.SIGINT)
                status = term.wait_for_exit(timeout=5)
                took = time.monotonic() - sent
                self.assertEqual(status, 128 + signal.SIGINT)
                self.assertLess(took, ANSWER_WITHIN + 0.2)
                self.assertIn("-Program Interrupted", term.screen())


if __name__ == "__main__":
    TARVEX, CONVERT, SAMPLE = sys.argv[1], sys.argv[2], sys.argv[3]
    unittest.main(argv=sys.argv[:1])
