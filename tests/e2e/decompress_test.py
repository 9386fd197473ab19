"""The real tarvex in an 80 x 25 terminal de-compresses an archived data file; its CSV files must
be the ones tarvex-convert makes from the same file.

Usage: decompress_test.py TARVEX TARVEX_CONVERT TARVEX_SAMPLE
"""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal import NO_PORT, Terminal, open_chooser  # noqa: E402

TARVEX = CONVERT = SAMPLE = None


class DecompressArchivedData(unittest.TestCase):
    def test_menu_run_matches_the_batch_converter(self):
        term = Terminal(TARVEX, env=NO_PORT)
        self.addCleanup(term.close)
        data = os.path.join(term.folder, "R031230.DAT")
        subprocess.run([SAMPLE, "--flights", "3", "--bytes-per-flight", "6000", "--seed", "11",
                        "--output", data], check=True, capture_output=True)
        # Another, older file, so that the chooser has to be read: it lists the highest first.
        subprocess.run([SAMPLE, "--flights", "1", "--bytes-per-flight", "500", "--seed", "12",
                        "--first-flight", "900", "--output",
                        os.path.join(term.folder, "R031129.DAT")],
                       check=True, capture_output=True)
        term.start()
        rows = open_chooser(term)
        self.assertEqual(rows[1:3], ["   R031230.DAT", "   R031129.DAT"])
        self.assertEqual(term.highlighted(), ["R031230.DAT"])
        term.send("Enter")
        rows = term.wait_for("Press any key to continue", timeout=20)
        progress = [row for row in rows if row.startswith("Flt#")]
        self.assertEqual(len(progress), 3, "\n".join(rows))
        self.assertTrue(all(row.rstrip().endswith(" 100") for row in progress), progress)
        term.send("x")
        term.wait_for("End Program")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)

        made = sorted(n for n in os.listdir(term.folder) if n.endswith(".CSV"))
        self.assertEqual(len(made), 3)
        with tempfile.TemporaryDirectory() as reference:
            result = subprocess.run([CONVERT, "--quiet", "--output-dir", reference, data],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(sorted(os.listdir(reference)), made)
            for name in made:
                with open(os.path.join(term.folder, name), "rb") as f:
                    ours = f.read()
                with open(os.path.join(reference, name), "rb") as f:
                    theirs = f.read()
                self.assertEqual(ours, theirs, name)


if __name__ == "__main__":
    TARVEX, CONVERT, SAMPLE = (os.path.abspath(p) for p in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
