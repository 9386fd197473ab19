"""tarvex.exe under Wine in an 80 x 25 terminal, receiving from the monitor simulator (the Linux
build) through a pseudo-terminal that Wine knows as COM1, then de-compressing what it received.

    wine_e2e.py TARVEX_EXE WINE_RUN SAMPLE SIMULATOR CONVERT REPORT_EXE REPORT

WINE_RUN is scripts/wine-run.sh; SAMPLE, SIMULATOR, CONVERT and REPORT are the native programs.
The received data file must equal the sent one byte for byte, the CSV files that "De-Compress
New Data" writes must equal the native converter's, and tarvex-report.exe's page the native
report's.
"""

import filecmp
import glob
import os
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from new_data import decompress_new_data  # noqa: E402
from terminal import Terminal  # noqa: E402

TARVEX = WINE_RUN = SAMPLE = SIMULATOR = CONVERT = REPORT_EXE = REPORT = None
FLIGHTS = 3


def wine_prefix():
    return os.environ.get("WINEPREFIX") or os.path.normpath(
        os.path.join(os.path.dirname(WINE_RUN), "..", "build", "wine"))


class WineDownload(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tarvex-wine-e2e-")
        self.addCleanup(shutil.rmtree, self.work, True)
        self.sent = os.path.join(self.work, "sent.DAT")
        subprocess.run([SAMPLE, "--flights", str(FLIGHTS), "--bytes-per-flight", "3000",
                        "--output", self.sent], check=True, capture_output=True)
        self.link = os.path.join(self.work, "monitor-port")
        self.log_path = os.path.join(self.work, "simulator.log")
        self.log = open(self.log_path, "w")
        self.addCleanup(self.log.close)
        # COM1 is re-linked for every test: a link left from an earlier run can name a pty
        # number that has since been given to another terminal.
        dosdevices = os.path.join(wine_prefix(), "dosdevices")
        os.makedirs(dosdevices, exist_ok=True)
        com1 = os.path.join(dosdevices, "com1")
        if os.path.lexists(com1):
            os.unlink(com1)
        os.symlink(self.link, com1)
        self.addCleanup(lambda: os.path.lexists(com1) and os.unlink(com1))
        # The server and its desktop are up before the terminal starts, so that no wait for
        # them is counted against the program.
        subprocess.run([WINE_RUN, "cmd", "/c", "exit", "0"], check=True,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)

    def start(self, *simulator_options, before_tarvex=None):
        simulator = subprocess.Popen(
            [SIMULATOR, "--create-pty", self.link, "--baud", "19200", *simulator_options,
             self.sent], stderr=self.log)
        self.addCleanup(simulator.wait, 30)
        self.addCleanup(simulator.kill)
        launcher = os.path.join(self.work, "tarvex-under-wine")
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\nexec %s %s\n" % (shlex.quote(WINE_RUN), shlex.quote(TARVEX)))
        os.chmod(launcher, 0o755)
        term = Terminal(launcher, env={"WINEPREFIX": wine_prefix()})
        if before_tarvex:
            before_tarvex(term.folder)
        term.start()
        self.addCleanup(term.close)
        return term

    def received_file(self, term):
        rows = term.wait_for("   New Download File: R", timeout=60)
        name = rows[21].split("New Download File: ")[1].strip()
        with open(self.sent, "rb") as f:
            sent = f.read()
        with open(os.path.join(term.folder, name), "rb") as f:
            received = f.read()
        self.assertEqual(len(received), len(sent))
        self.assertTrue(received == sent, "the received file differs from the sent one")
        self.assertEqual(glob.glob(os.path.join(term.folder, "*.DAT")),
                         [os.path.join(term.folder, name)])
        return name

    def test_download_at_19200_then_decompress_new_data(self):
        term = self.start("--linger", "12")
        term.wait_for("Waiting to Download Data.  Press 'ESC' to Abort.", timeout=15)
        rows = term.wait_for("Downloading...             Press 'ESC' to Abort.", timeout=20)
        self.assertEqual(rows[3][10:21], "Com Active ")
        term.wait_for("File Done  ", timeout=60)
        name = self.received_file(term)
        decompress_new_data(self, term, CONVERT, name, FLIGHTS)
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)
        # The console is the user's own again, with the last message on it.
        self.assertIn("End of Program", term.screen())
        self.assertNotIn("Tarvex V", term.screen())

    def test_port_that_goes_and_comes_back_continues_the_same_file(self):
        term = self.start("--disconnect-at", "2500", "--reconnect-after", "1",
                          "--start-delay", "0.5", "--linger", "12")
        self.received_file(term)
        with open(self.log_path) as f:
            self.assertIn("disconnected after 2500 bytes", f.read())
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)

    def test_ctrl_c_ends_cleanly_with_the_message_left_readable(self):
        term = self.start("--start-delay", "30")
        term.wait_for("Waiting to Download Data.", timeout=15)
        term.send("C-c")
        self.assertEqual(term.wait_for_exit(timeout=10), 128 + 2)
        self.assertIn("Ctrl+C -Program Interrupted", term.screen())


    def wine(self, *args):
        return subprocess.run([WINE_RUN, *args], stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=120)

    def give_the_pty_com7(self):
        """Wine's own way to add a port: a Ports entry that its device manager reads when the
        server starts, as Windows numbers a new adapter. The entry goes again afterwards, and
        the server is restarted so that the next test finds COM1 alone."""
        for _ in range(100):
            if os.path.lexists(self.link):
                break
            time.sleep(0.05)
        pts = os.path.realpath(self.link)
        ports = "HKLM\\Software\\Wine\\Ports"
        self.assertEqual(self.wine("reg", "add", ports, "/v", "COM7", "/d", pts, "/f").returncode, 0)
        com7 = os.path.join(wine_prefix(), "dosdevices", "com7")
        self.addCleanup(self.wine, "cmd", "/c", "exit", "0")
        self.addCleanup(subprocess.run, [WINE_RUN, "--stop"], capture_output=True)
        self.addCleanup(lambda: os.path.lexists(com7) and os.unlink(com7))
        self.addCleanup(self.wine, "reg", "delete", ports, "/v", "COM7", "/f")
        subprocess.run([WINE_RUN, "--stop"], capture_output=True)
        listed = self.wine(TARVEX, "--list-ports").stdout
        number = [line.split()[0] for line in listed.splitlines() if line.split()[1:2] == ["COM7"]]
        self.assertEqual(len(number), 1, listed)
        self.assertNotEqual(number[0], "none", listed)
        self.com_number = number[0]

    def test_a_port_above_com4_takes_a_menu_number_that_has_no_port_of_its_own(self):
        def configure(folder):
            # The pty is reachable as COM7 alone.
            os.unlink(os.path.join(wine_prefix(), "dosdevices", "com1"))
            self.give_the_pty_com7()
            with open(os.path.join(folder, "TARVEX.CFG"), "wb") as f:
                f.write(b'"%s:","19200"\r\n' % self.com_number.encode())
        term = self.start("--start-delay", "1", "--linger", "12", before_tarvex=configure)
        rows = term.wait_for("Downloading...             Press 'ESC' to Abort.", timeout=30)
        self.assertEqual(rows[1], self.com_number + ":19200,N,8,1,CS0,DS0,CD0" +
                         {"COM1": ",IR4", "COM2": ",IR3"}.get(self.com_number, ""))
        self.assertEqual(rows[4], self.com_number + " = \\\\.\\COM7")
        self.received_file(term)
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)


class NoConsole(unittest.TestCase):
    def test_input_that_is_no_console_is_refused_before_any_file_is_touched(self):
        folder = tempfile.mkdtemp(prefix="tarvex-wine-noconsole-")
        self.addCleanup(shutil.rmtree, folder, True)
        result = subprocess.run([WINE_RUN, TARVEX], cwd=folder, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"tarvex: standard input is not a console; run it in a console of at "
                      b"least 80 x 25", result.stderr)
        self.assertEqual(os.listdir(folder), [])


class Report(unittest.TestCase):
    def test_page_is_the_native_reports_byte_for_byte_and_an_existing_page_is_kept(self):
        folder = tempfile.mkdtemp(prefix="tarvex-wine-report-")
        self.addCleanup(shutil.rmtree, folder, True)
        subprocess.run([SAMPLE, "--flights", "2", "--bytes-per-flight", "3000",
                        "--output", "R1.DAT"], cwd=folder, check=True, capture_output=True)
        subprocess.run([REPORT, "--output", "native.html", "R1.DAT"], cwd=folder, check=True,
                       capture_output=True)
        run = [WINE_RUN, REPORT_EXE, "--output", "windows.html", "R1.DAT"]
        first = subprocess.run(run, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=60)
        self.assertEqual(first.returncode, 0, first.stderr)
        self.assertTrue(filecmp.cmp(os.path.join(folder, "native.html"),
                                    os.path.join(folder, "windows.html"), shallow=False))
        again = subprocess.run(run, cwd=folder, stdin=subprocess.DEVNULL, capture_output=True,
                               timeout=60)
        self.assertEqual(again.returncode, 2)
        self.assertIn(b"exists already", again.stderr)
        self.assertTrue(filecmp.cmp(os.path.join(folder, "native.html"),
                                    os.path.join(folder, "windows.html"), shallow=False))


if __name__ == "__main__":
    TARVEX, WINE_RUN, SAMPLE, SIMULATOR, CONVERT, REPORT_EXE, REPORT = (
        os.path.abspath(p) for p in sys.argv[1:8])
    del sys.argv[1:8]
    unittest.main()
