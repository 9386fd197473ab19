"""The real tarvex with no usable terminal, and with FIFOs under the names it checks.

Usage: odd_files_test.py TARVEX TARVEX_SAMPLE
"""

import os
import pty
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal import NO_PORT, Terminal, open_chooser  # noqa: E402

TARVEX = SAMPLE = None


class NoUsableTerminal(unittest.TestCase):
    """Without a terminal that can move the cursor tarvex says so on one line and creates nothing."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tarvex-noterm-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, term_type, on_pty):
        env = dict(os.environ, TERM=term_type, **NO_PORT)
        if not on_pty:
            with open(os.devnull, "rb") as nothing:
                return subprocess.run([TARVEX], stdin=nothing, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, cwd=self.folder, env=env,
                                      timeout=10)
        master, slave = pty.openpty()
        try:
            return subprocess.run([TARVEX], stdin=slave, stdout=slave, stderr=subprocess.PIPE,
                                  cwd=self.folder, env=env, timeout=10)
        finally:
            os.close(slave)
            os.close(master)

    def test_refuses_with_one_line_and_exit_status_2(self):
        cases = [("xterm", False, "standard input is not a terminal"),
                 ("dumb", True, "TERM=dumb cannot move the cursor"),
                 ("no-such-terminal-type", True, "TERM=no-such-terminal-type is not known")]
        for term_type, on_pty, reason in cases:
            with self.subTest(term=term_type, pty=on_pty):
                result = self.start(term_type, on_pty)
                self.assertEqual(result.returncode, 2)
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn(reason, lines[0])
                self.assertEqual(os.listdir(self.folder), [])


class FifosUnderCheckedNames(unittest.TestCase):
    """A FIFO under each name tarvex checks: every one is passed over, none is opened."""

    def test_fifos_are_passed_over_and_left_alone(self):
        term = Terminal(TARVEX, env=NO_PORT)
        self.addCleanup(term.close)
        folder = term.folder
        today = time.strftime("R%y%m%d")
        fifos = [today + ".DAT", "TARVEX.CFG", "TARVEX.CFG.new", "F00001.CSV"]
        for name in fifos:
            os.mkfifo(os.path.join(folder, name))
        subprocess.run([SAMPLE, "--flights", "1", "--output", os.path.join(folder, "R031230.DAT")],
                       check=True, capture_output=True)
        term.start()
        term.wait_for("Com Idle")
        screen = term.screen()
        self.assertIn(today + "A.DAT", screen)
        self.assertIn("TARVEX.CFG not used (not a regular file): settings kept", screen)

        open_chooser(term)
        self.assertNotIn(today + ".DAT", term.screen())  # the chooser leaves the FIFO out
        term.send("Enter")
        term.wait_for("Press any key to continue")
        self.assertIn("F00001A.CSV", term.screen())
        term.send("Enter")
        term.wait_for("End Program")

        term.send("Down", "Down", "Enter")
        term.wait_for("Save & Exit")
        term.send(*(["Down"] * 6), "Enter")
        term.wait_for("** Saved **")
        term.wait_for("End Program")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)

        with open(os.path.join(folder, "TARVEX.CFG"), "rb") as f:
            self.assertEqual(f.read(), b'"COM1:","19200"\r\n')
        for name in fifos:
            if name != "TARVEX.CFG":
                self.assertTrue(stat.S_ISFIFO(os.lstat(os.path.join(folder, name)).st_mode), name)
        self.assertGreater(os.path.getsize(os.path.join(folder, "F00001A.CSV")), 0)


class NamesThatAreNotAscii(unittest.TestCase):
    """The chooser shows a name by its characters, a wide one in two cells, a long one cut at a
    character, a byte that is no UTF-8 as a replacement character; the file chosen is opened."""

    def test_names_show_their_characters_and_the_chosen_file_is_opened(self):
        term = Terminal(TARVEX, env=NO_PORT)
        self.addCleanup(term.close)
        long_name = "\u9577" * 40 + ".DAT"
        names = {long_name: 1, "\u6771\u4eac 1.DAT": 2, "Vol \u00e9t\u00e9.DAT": 3,
                 b"R\xff\xfe.DAT": 4}
        for name, flights in names.items():
            path = os.path.join(os.fsencode(term.folder), os.fsencode(name))
            subprocess.run([SAMPLE, "--flights", str(flights), "--output", path],
                           check=True, capture_output=True)
        term.start()
        rows = open_chooser(term)
        # Highest bytes first; the long name is cut after the 38th character, which ends at
        # column 79: the 39th would need columns 80 and 81.
        self.assertEqual(rows[1:5], ["   " + "\u9577" * 38, "   \u6771\u4eac 1.DAT",
                                     "   Vol \u00e9t\u00e9.DAT", "   R\ufffd\ufffd.DAT"])
        self.assertEqual(term.highlighted(), ["\u9577" * 38])
        term.send("Down", "Down", "Down")
        term.wait_until(lambda: term.highlighted() == ["R\ufffd\ufffd.DAT"], what="the move")
        term.send("Enter")
        term.wait_for("Press any key to continue")
        csv = sorted(n for n in os.listdir(term.folder) if n.endswith(".CSV"))
        self.assertEqual(len(csv), 4, csv)
        term.send("Enter")
        term.wait_for("End Program")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)


if __name__ == "__main__":
    TARVEX, SAMPLE = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
