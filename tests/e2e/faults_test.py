"""Faults a user meets, end to end with the real programs: a full disk, a read-only folder, a data
file that vanishes or changes after it was chosen, odd file names, a small or resized terminal.

Usage: faults_test.py TARVEX TARVEX_CONVERT TARVEX_SAMPLE
The full-disk and read-only cases mount a small tmpfs and so need root (CI runs as root).
"""

import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal import NO_PORT, Terminal, open_chooser  # noqa: E402

TARVEX = CONVERT = SAMPLE = None


def can_mount():
    if os.geteuid() != 0:
        return False
    with tempfile.TemporaryDirectory() as d:
        ok = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", d],
                            capture_output=True).returncode == 0
        if ok:
            subprocess.run(["umount", d], check=True)
        return ok


MOUNT_OK = can_mount()


def generate(path, flights=3, size=20000, seed=7):
    subprocess.run([SAMPLE, "--flights", str(flights), "--bytes-per-flight", str(size),
                    "--seed", str(seed), "--output", path], check=True, capture_output=True)


def convert(files, cwd, output_dir=None, jobs=None):
    command = [CONVERT, "--quiet"] + (["--output-dir", output_dir] if output_dir else []) + files
    if jobs is not None:
        command += ["--jobs", str(jobs)]
    return subprocess.run(command, cwd=cwd, capture_output=True, text=True)


class Mounted:
    """A tmpfs of the given size at a folder, unmounted again at the end."""

    def __init__(self, folder, size):
        self.folder, self.size = folder, size

    def __enter__(self):
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%s" % self.size, "tmpfs",
                        self.folder], check=True)
        return self

    def read_only(self):
        subprocess.run(["mount", "-o", "remount,ro", self.folder], check=True)

    def __exit__(self, *exc):
        subprocess.run(["umount", "-l", self.folder], check=False)


class ProgramTest(unittest.TestCase):
    def terminal(self, **size):
        """A terminal for tarvex, not yet started: its data folder can be prepared first."""
        term = Terminal(TARVEX, env=NO_PORT, **size)
        self.addCleanup(term.close)
        return term

    def mount(self, folder, size):
        mounted = Mounted(folder, size).__enter__()
        self.addCleanup(mounted.__exit__)
        return mounted


@unittest.skipUnless(MOUNT_OK, "needs root and tmpfs mounts")
class DiskFaults(ProgramTest):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tarvex-faults-")
        self.data = os.path.join(self.work, "R031230.DAT")
        generate(self.data)
        self.reference = os.path.join(self.work, "reference")
        os.mkdir(self.reference)
        self.assertEqual(convert([self.data], self.reference).returncode, 0)

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.work])

    def test_full_disk_while_converting_keeps_what_was_written(self):
        # Whatever the number of threads, the disk fills at the same byte of the same flight and
        # the same files are left: the flights before it whole, that one cut short.
        left = {}
        for jobs in (1, 2, 8, None):
            out = os.path.join(self.work, "small-%s" % jobs)
            os.mkdir(out)
            with Mounted(out, "64k"):
                result = convert([self.data], self.work, output_dir=out, jobs=jobs)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn("Disk full -Program Interrupted", result.stderr)
                left[jobs] = self.check_cut_short(out)
                # The one file that is not whole is named.
                cut = [name for name, content in left[jobs].items()
                       if content != self.reference_bytes(name)]
                self.assertEqual(len(cut), 1, cut)
                self.assertIn(": Left incomplete: %s\n" % cut[0], result.stderr)
        for jobs in (2, 8, None):
            self.assertEqual(left[jobs], left[1], "--jobs %s" % jobs)

    def reference_bytes(self, name):
        with open(os.path.join(self.reference, name), "rb") as f:
            return f.read()

    def check_cut_short(self, out):
        written = sorted(os.listdir(out))
        self.assertTrue(written, "nothing was written before the disk filled")
        contents = {}
        for name in written:
            with open(os.path.join(out, name), "rb") as f:
                partial = f.read()
            with open(os.path.join(self.reference, name), "rb") as f:
                complete = f.read()
            self.assertGreater(len(partial), 0, name)
            # Everything that reached the disk is the start of the real file (the duration
            # placeholder of an unfinished file is still blank).
            cut = complete.index(b'"Duration ') + len(b'"Duration ')
            self.assertEqual(partial[:cut], complete[:cut], name)
            self.assertEqual(partial[cut + 16:], complete[cut + 16:len(partial)], name)
            contents[name] = partial
        return contents

    def test_full_disk_in_the_program_ends_it_with_its_message(self):
        term = self.terminal()
        self.mount(term.folder, "96k")
        with open(self.data, "rb") as f, open(os.path.join(term.folder, "R031230.DAT"), "wb") as g:
            g.write(f.read())
        term.start()
        open_chooser(term)
        term.send("Enter")
        status = term.wait_for_exit(timeout=20)
        self.assertNotEqual(status, 0)
        self.assertIn("Disk full -Program Interrupted", term.screen())
        csvs = [n for n in os.listdir(term.folder) if n.endswith(".CSV")]
        self.assertTrue(csvs)
        # The message on the screen after the end names the file left cut short: the last one.
        last = max(csvs, key=lambda n: os.path.getmtime(os.path.join(term.folder, n)))
        self.assertIn("Left incomplete: " + last, term.screen())
        self.assertTrue(all(os.path.getsize(os.path.join(term.folder, n)) > 0 for n in csvs))

    def test_read_only_folder(self):
        out = os.path.join(self.work, "ro")
        os.mkdir(out)
        with Mounted(out, "1m") as mounted:
            mounted.read_only()
            result = convert([self.data], self.work, output_dir=out)
            self.assertEqual(result.returncode, 2)
            self.assertIn("Disk Write protected -Program Interrupted", result.stderr)

        # The program's first download cannot create its data file in a read-only folder.
        term = self.terminal()
        self.mount(term.folder, "1m").read_only()
        term.start()
        status = term.wait_for_exit(timeout=10)
        self.assertNotEqual(status, 0)
        self.assertIn("Disk Write protected -Program Interrupted", term.screen())


class ChosenFileChanges(ProgramTest):
    def test_a_file_that_vanishes_after_it_was_listed(self):
        term = self.terminal()
        generate(os.path.join(term.folder, "R031230.DAT"), flights=1, size=2000)
        term.start()
        open_chooser(term)
        term.wait_for("R031230.DAT")
        os.unlink(os.path.join(term.folder, "R031230.DAT"))
        term.send("Enter")
        term.wait_for("Data File Not Found: R031230.DAT")
        term.wait_for("Press any key to continue")
        term.send("x")
        term.wait_for("End Program")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)

    def test_a_file_cut_short_after_it_was_listed(self):
        term = self.terminal()
        path = os.path.join(term.folder, "R031230.DAT")
        generate(path, flights=2, size=4000)
        term.start()
        open_chooser(term)
        term.wait_for("R031230.DAT")
        with open(path, "rb") as f:
            content = f.read()
        with open(path, "wb") as f:
            f.write(content[:len(content) // 2])
        term.send("Enter")
        term.wait_for("Data file is shorter than its flight directory")
        term.wait_for("Press any key to continue")
        term.send("x")
        term.wait_for("End Program")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)


class OddNamesAndTerminals(ProgramTest):
    def test_names_with_control_and_high_bytes_are_shown_safely_and_used_unchanged(self):
        term = self.terminal()
        escape_name = b"R\x1b[2J\x07.DAT"
        high_name = b"R\xe9\x82.DAT"
        generate(os.path.join(term.folder, "plain.dat"), flights=1, size=1000)
        with open(os.path.join(term.folder, "plain.dat"), "rb") as f:
            content = f.read()
        for name in (escape_name, high_name):
            with open(os.path.join(os.fsencode(term.folder), name), "wb") as f:
                f.write(content)
        term.start()
        open_chooser(term)
        # ESC and BEL show as their code page 437 glyphs; the screen was not cleared by them.
        # Bytes that are no UTF-8 show as one replacement character each.
        rows = term.wait_for("R\u2190[2J\u2022.DAT")
        self.assertIn("   R\ufffd\ufffd.DAT", rows)
        self.assertIn("Up/Dn Arrow Highlights, Enter Selects, Esc Aborts", rows[0])
        # Names sort by bytes, highest first: R\xe9.. , R\x1b.. , plain.dat.
        term.send("Down", "Enter")
        term.wait_for("Press any key to continue", timeout=10)
        term.send("x")
        term.wait_for("End Program")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)
        csvs = [n for n in os.listdir(term.folder) if n.endswith(".CSV")]
        self.assertEqual(len(csvs), 1)

    def test_small_and_resized_terminal(self):
        term = self.terminal(width=60, height=20)
        term.start()
        term.wait_for("Enlarge the terminal")
        term.tmux("resize-window", "-t", "tarvex", "-x", "80", "-y", "25")
        term.wait_for("Com Idle")
        term.send("Escape")
        term.wait_for("End Program")
        term.tmux("resize-window", "-t", "tarvex", "-x", "40", "-y", "10")
        term.wait_for("Enlarge the terminal")
        term.tmux("resize-window", "-t", "tarvex", "-x", "80", "-y", "25")
        rows = term.wait_for("End Program")
        self.assertTrue(rows[0].startswith("\u2550\u2550Tarvex"), rows[0])
        self.assertEqual(rows[5], "   De-Compress New Data")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)


class SettingsThatCannotBeSaved(ProgramTest):
    """A failed settings save keeps the settings for the run and says why; the program goes on."""

    def save_com2_9600(self, term):
        term.send("Down", "Down", "Down", "Enter")
        term.wait_for("Save & Exit")
        term.send("Down", "Enter", "Down", "Down", "Down", "Down", "Enter", "Down", "Enter")
        term.wait_for("Port-COM2:  Baud-9600 ** Not Saved **")

    def check_run_keeps_the_settings(self, term, reason):
        rows = term.wait_for("End Program")
        self.assertEqual(rows[21].rstrip(),
                         "TARVEX.CFG not saved (%s): settings kept for this run" % reason)
        # The menu's own reading of the file on entry would bring back what the file says.
        self.assertEqual(term.highlighted(), ["Configure Com Port"])
        term.send("Enter")
        rows = term.wait_for("Save & Exit")
        self.assertEqual(rows[21].rstrip(), "Port-COM2:  Baud-9600")
        term.send("Escape")
        term.wait_for("End Program")

    def download_and_end(self, term):
        term.send("Up", "Enter")  # Download New Data
        rows = term.wait_for("Com Idle")
        self.assertIn("COM2:", rows[3])
        self.assertIn("9600", rows[3])
        term.send("Escape")
        term.wait_for("End Program")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)

    def test_a_folder_named_like_the_settings_file(self):
        term = self.terminal()
        os.mkdir(os.path.join(term.folder, "TARVEX.CFG"))
        term.start()
        term.wait_for("Com Idle")
        term.send("Escape")
        term.wait_for("End Program")
        self.save_com2_9600(term)
        self.check_run_keeps_the_settings(term, "not a regular file")
        self.download_and_end(term)
        self.assertTrue(os.path.isdir(os.path.join(term.folder, "TARVEX.CFG")))

    def test_a_folder_made_read_only_for_an_ordinary_user(self):
        term = self.terminal()
        if os.geteuid() == 0:
            # Root writes into any folder: tarvex runs as the user nobody, through a wrapper.
            if subprocess.run(["id", "nobody"], capture_output=True).returncode != 0:
                self.skipTest("running as root and there is no user nobody")
            # A copy, since nobody may not enter the build tree (a checkout under /root).
            program = shutil.copy(TARVEX, os.path.join(term.root, "tarvex"))
            os.chmod(program, 0o755)
            wrapper = os.path.join(term.root, "as-nobody")
            with open(wrapper, "w") as f:
                f.write('#!/bin/sh\nexec runuser -u nobody -- %s\n' % shlex.quote(program))
            os.chmod(wrapper, 0o755)
            os.chmod(term.root, 0o755)
            shutil.chown(term.folder, "nobody")
            term.binary = wrapper
        with open(os.path.join(term.folder, "TARVEX.CFG"), "wb") as f:
            f.write(b'"COM1:","19200"\r\n')
        term.start()
        term.wait_for("Com Idle")
        term.send("Escape")
        term.wait_for("End Program")
        os.chmod(term.folder, 0o555)
        self.addCleanup(os.chmod, term.folder, 0o755)
        self.save_com2_9600(term)
        self.check_run_keeps_the_settings(term, "permission denied")
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)
        with open(os.path.join(term.folder, "TARVEX.CFG"), "rb") as f:
            self.assertEqual(f.read(), b'"COM1:","19200"\r\n')


if __name__ == "__main__":
    TARVEX, CONVERT, SAMPLE = (os.path.abspath(p) for p in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
