"""tarvex.exe under Wine in an 80 x 25 terminal, receiving from the monitor simulator (the Linux
build) through a pseudo-terminal that Wine knows as COM1, then de-compressing what it received.

    wine_e2e.py TARVEX_EXE WINE_RUN SAMPLE SIMULATOR CONVERT REPORT_EXE REPORT CONVERT_EXE \
                RESIZE_EXE

WINE_RUN is scripts/wine-run.sh; SAMPLE, SIMULATOR, CONVERT and REPORT are the native programs.
The received data file must equal the sent one byte for byte, the CSV files that "De-Compress
New Data" writes must equal the native converter's, and tarvex-report.exe's page the native
report's. tarvex-convert.exe and tarvex-report.exe, given names with accents, folders and
wildcards, must write and print what the native programs do. RESIZE_EXE resizes the console
tarvex.exe runs in.
"""

import filecmp
import glob
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from new_data import decompress_new_data  # noqa: E402
from terminal import Terminal  # noqa: E402

TARVEX = WINE_RUN = SAMPLE = SIMULATOR = CONVERT = REPORT_EXE = REPORT = None
CONVERT_EXE = RESIZE_EXE = None
FLIGHTS = 3


def end_programs(term):
    """Ends every process started in the terminal. A Wine program is no child of the shell
    that started it, and it outlives the terminal being closed: left running after a failed
    test, tarvex.exe would keep COM1 and the console of the next test. Each process started in
    the terminal has the terminal's tmux server in its environment."""
    mark = ("/%s," % term._socket).encode()
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % entry, "rb") as f:
                started_here = any(v.startswith(b"TMUX=") and mark in v
                                   for v in f.read().split(b"\0"))
            if started_here:
                os.kill(int(entry), signal.SIGKILL)
        except (OSError, ValueError):
            continue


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
        self.addCleanup(end_programs, term)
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


def batch_terminal(test, batch_lines, width=80, height=25):
    """A terminal (not started yet) that runs batch_lines through cmd in its data folder,
    term.folder; it is closed, and whatever it started ended, when the test ends."""
    term = Terminal(os.path.join(tempfile.gettempdir(), "set-below"),
                    env={"WINEPREFIX": wine_prefix()}, width=width, height=height)
    test.addCleanup(term.close)
    test.addCleanup(end_programs, term)
    with open(os.path.join(term.folder, "run.bat"), "w", newline="\r\n") as f:
        f.write("".join("@%s\n" % line for line in batch_lines))
    # The launcher lives beside the data folder, which exists only once the terminal does.
    term.binary = os.path.join(term.root, "run-under-wine")
    with open(term.binary, "w") as f:
        f.write("#!/bin/sh\nexec %s cmd /c run.bat\n" % shlex.quote(WINE_RUN))
    os.chmod(term.binary, 0o755)
    return term


class SmallConsole(unittest.TestCase):
    NOTE = "Enlarge the terminal to 80 x 25"

    def console(self, width, height, batch_lines):
        """tarvex.exe after batch_lines, in a console of width x height."""
        term = batch_terminal(self, batch_lines + [windows_path(TARVEX)], width, height)
        term.start()
        return term

    def assert_top_left_and_note(self, rows, last_row):
        self.assertTrue(rows[0].startswith("\u2550\u2550Tarvex V"), rows[0])
        self.assertEqual(rows[2], "Time      Status     Port  Baud    File Name    Length")
        self.assertEqual(rows[last_row], self.NOTE)
        self.assertEqual(sum(self.NOTE in row for row in rows), 1)

    def test_a_70_by_20_console_shows_the_top_left_and_the_note_to_enlarge_it(self):
        term = self.console(70, 20, [])
        # The note and the title are drawn one after the other: wait for the screen to settle.
        term.wait_until(lambda: self.NOTE in term.screen() and
                        term.rows()[0].startswith("\u2550\u2550Tarvex V"),
                        timeout=20, what="the note and the title")
        rows = term.rows()
        self.assertEqual(len(rows), 20)
        self.assert_top_left_and_note(rows, 19)
        term.send("Escape")
        term.wait_for("De-Compress New Data", timeout=10)
        self.assertEqual(term.rows()[19], self.NOTE)
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(timeout=10), 0)

    def test_a_console_made_smaller_and_larger_again_is_followed(self):
        resize = windows_path(RESIZE_EXE)
        # Seconds after the start, once tarvex.exe's screen is up.
        term = self.console(80, 25, ["start /b %s 5000 70 20" % resize,
                                     "start /b %s 9000 80 25" % resize])
        term.wait_for("Time      Status     Port", timeout=20)
        self.assertNotIn(self.NOTE, term.screen())
        term.wait_until(lambda: self.NOTE in term.screen() and
                        term.rows()[0].startswith("\u2550\u2550Tarvex V"),
                        timeout=10, what="the note and the title")
        self.assert_top_left_and_note(term.rows(), 19)
        term.wait_until(lambda: self.NOTE not in term.screen(), timeout=10,
                        what="the note to go")
        self.assertTrue(term.rows()[0].startswith("\u2550\u2550Tarvex V"))
        term.send("Escape")
        term.wait_for("De-Compress New Data", timeout=10)
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(timeout=10), 0)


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


def make_data_folder(folder):
    """The same data files in every copy: two in the folder itself, one in a sub-folder."""
    os.makedirs(os.path.join(folder, "Donn\u00e9es"))
    os.mkdir(os.path.join(folder, "out"))
    for name, flights in (("Vol \u00e9t\u00e9.DAT", 2), ("R2.DAT", 1),
                          (os.path.join("Donn\u00e9es", "R1.DAT"), 3)):
        subprocess.run([SAMPLE, "--flights", str(flights), "--bytes-per-flight", "2000",
                        "--output", name], cwd=folder, check=True, capture_output=True)
    # Data files by their bytes whose long names do not end in .DAT, though the short (8.3)
    # names Windows makes for them do: no wildcard *.DAT takes them.
    for name in ("R2.DATA", "R2.DAT_old", "flight.data"):
        shutil.copy(os.path.join(folder, "R2.DAT"), os.path.join(folder, name))


def files_under(folder):
    """Every file below folder by its path with / between the names, and its bytes."""
    found = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder).replace(os.sep, "/")] = f.read()
    return found


def as_posix_text(output, folder, drive_folder):
    """A Windows program's output in the native program's terms: LF line ends, the folder as
    the native program names it, / between names."""
    text = output.decode("utf-8", "replace").replace("\r\n", "\n")
    return text.replace(drive_folder, folder).replace("\\", "/")


def legacy_code_page_copy(program, folder):
    """A copy of program as Windows before 10 1903 runs it: the manifest's UTF-8 code page
    setting renamed to an element nobody knows (same length, still valid XML), so the ANSI code
    page is the locale's and the C library's argv is no longer UTF-8."""
    with open(program, "rb") as f:
        image = f.read()
    assert image.count(b"<activeCodePage ") == 1, program
    copy = os.path.join(folder, os.path.basename(program))
    with open(copy, "wb") as f:
        f.write(image.replace(b"activeCodePage", b"activeCodePagX"))
    return copy


class Names(unittest.TestCase):
    """Names beyond ASCII, in a folder whose own name is not ASCII, and wildcards that the
    Windows shells leave to the program: each case as the Windows program is given it and as a
    POSIX shell hands it to the native program; each with the programs as built and as a
    Windows that ignores the manifest's code page runs them."""

    @classmethod
    def setUpClass(cls):
        cls.legacy = tempfile.mkdtemp(prefix="tarvex-wine-legacy-")
        cls.builds = [("as built", CONVERT_EXE, REPORT_EXE),
                      ("legacy code page", legacy_code_page_copy(CONVERT_EXE, cls.legacy),
                       legacy_code_page_copy(REPORT_EXE, cls.legacy))]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.legacy, True)

    CASES = [
        ("accented name", ["Vol \u00e9t\u00e9.DAT"], ["Vol \u00e9t\u00e9.DAT"]),
        ("file in an accented folder", ["Donn\u00e9es\\R1.DAT"], ["Donn\u00e9es/R1.DAT"]),
        ("wildcard", ["*.DAT"], ["R2.DAT", "Vol \u00e9t\u00e9.DAT"]),
        ("wildcard in a folder, and ?", ["Donn\u00e9es\\R?.DAT"], ["Donn\u00e9es/R1.DAT"]),
        ("wildcard that matches nothing", ["Nothing*.DAT"], ["Nothing*.DAT"]),
        ("wildcard in the folder's name", ["*\\R1.DAT"], ["Donn\u00e9es/R1.DAT"]),
        ("wildcards in the folder's name and the file's", ["D*\\*.dat"],
         ["Donn\u00e9es/R1.DAT"]),
        ("plain name in the accented folder", ["R2.DAT"], ["R2.DAT"]),
    ]

    def fresh_folders(self):
        root = tempfile.mkdtemp(prefix="tarvex-wine-names-")
        self.addCleanup(shutil.rmtree, root, True)
        self.native = os.path.join(root, "native \u00e9t\u00e9")
        self.windows = os.path.join(root, "windows \u00e9t\u00e9")
        make_data_folder(self.native)
        make_data_folder(self.windows)

    def compare(self, native_command, windows_command):
        native = subprocess.run(native_command, cwd=self.native, capture_output=True, timeout=60)
        windows = subprocess.run([WINE_RUN, *windows_command], cwd=self.windows,
                                 stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
        drive_folder = "Z:" + self.windows.replace("/", "\\")
        self.assertEqual((windows.returncode,
                          as_posix_text(windows.stdout, self.native, drive_folder),
                          as_posix_text(windows.stderr, self.native, drive_folder)),
                         (native.returncode, native.stdout.decode("utf-8"),
                          native.stderr.decode("utf-8")))
        self.assertEqual(files_under(self.windows), files_under(self.native))

    def test_converter_writes_and_prints_what_the_native_one_does(self):
        for build, convert_exe, _ in self.builds:
            for case, windows_names, native_names in self.CASES:
                with self.subTest(case, build=build):
                    self.fresh_folders()
                    self.compare([CONVERT, "--output-dir", "out", *native_names],
                                 [convert_exe, "--output-dir", "out", *windows_names])

    def test_report_writes_and_prints_what_the_native_one_does(self):
        for build, _, report_exe in self.builds:
            for case, windows_names, native_names in self.CASES:
                with self.subTest(case, build=build):
                    self.fresh_folders()
                    self.compare([REPORT, *native_names], [report_exe, *windows_names])


class CodePage437Console(unittest.TestCase):
    """The companions in a console left at its default code page, 437, named through a
    wildcard (a batch file is read in that code page, so it holds no accent itself)."""

    FLIGHTS = 120
    BAR = re.compile(r"^\[[#.]{30}\] \d+/%d flights  file 1/1 Vol \u00e9t\u00e9\.DAT$" % FLIGHTS)

    def test_progress_bar_shows_and_goes_and_names_keep_their_accents(self):
        term = batch_terminal(self, ["chcp 437 >nul",
                                     windows_path(CONVERT_EXE) + " --jobs 1 Vol*.DAT",
                                     windows_path(REPORT_EXE) + " V?l*.DAT", "chcp"])
        name = "Vol \u00e9t\u00e9.DAT"
        subprocess.run([SAMPLE, "--flights", str(self.FLIGHTS), "--bytes-per-flight", "30000",
                        "--output", name], cwd=term.folder, check=True, capture_output=True)
        native = subprocess.run([CONVERT, "--output-dir", term.root, name], cwd=term.folder,
                                check=True, capture_output=True, text=True)
        term.start()
        # The bar lives while the flights are decoded: it is looked for whole on its own row.
        term.wait_until(lambda: any(self.BAR.match(row) for row in term.rows()), timeout=60,
                        what="the progress bar")
        term.wait_for("Active code page: 437", timeout=60)
        screen = term.screen()
        self.assertIn("wrote Vol \u00e9t\u00e9.html", screen)
        self.assertIn("Vol \u00e9t\u00e9.DAT: %d flights" % self.FLIGHTS, screen)
        self.assertNotIn("flights  file", screen)
        self.assertNotIn("[K", screen)
        self.assertIn("\n".join(native.stdout.splitlines()[-3:]), screen)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


if __name__ == "__main__":
    TARVEX, WINE_RUN, SAMPLE, SIMULATOR, CONVERT, REPORT_EXE, REPORT, CONVERT_EXE, RESIZE_EXE = (
        os.path.abspath(p) for p in sys.argv[1:10])
    del sys.argv[1:10]
    unittest.main()
