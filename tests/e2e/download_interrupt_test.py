"""The real tarvex stopped by a real signal during a download from the monitor simulator over a
pseudo-terminal, and keys and resizes during its timed pauses, in an 80 x 25 terminal.

    download_interrupt_test.py TARVEX TARVEX_SAMPLE TARVEX_MONITOR_SIM
"""

import glob
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal import NO_PORT, Terminal, open_chooser  # noqa: E402

TARVEX = SAMPLE = SIMULATOR = None


class SignalDuringADownload(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tarvex-interrupt-e2e-")
        self.sent = os.path.join(self.work, "sent.DAT")
        subprocess.run([SAMPLE, "--flights", "2", "--bytes-per-flight", "4000",
                        "--output", self.sent], check=True, capture_output=True)
        with open(self.sent, "rb") as f:
            self.sent_bytes = f.read()
        self.link = os.path.join(self.work, "monitor-port")

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.work])

    def start(self, count, delay=0.3, sent=None):
        """tarvex on a simulator that sends the first `count` bytes at once and then stops."""
        log = open(os.path.join(self.work, "simulator.log"), "w")
        self.addCleanup(log.close)
        options = ["--burst", "--pause-at", str(count), "--pause-seconds", "60",
                   "--start-delay", str(delay)] if count else ["--start-delay", "60"]
        simulator = subprocess.Popen(
            [SIMULATOR, "--create-pty", self.link, *options, sent or self.sent], stderr=log)
        self.addCleanup(simulator.wait, 30)
        self.addCleanup(simulator.kill)
        term = Terminal(TARVEX, env={"TARVEX_COM1": self.link})
        term.start()
        self.addCleanup(term.close)
        return term

    def stop(self, term, how):
        if how == "C-c":
            term.send("C-c")
        else:
            os.kill(term.pid(), how)

    def test_every_received_byte_is_kept_and_the_program_ends_with_128_plus_n(self):
        # 60 bytes never reached the file before, 5000 lost their last 60, 24 are too few to
        # keep; SIGKILL cannot be answered, so only bytes already written survive it.
        cases = [
            (5000, "C-c", 128 + signal.SIGINT),
            (60, "C-c", 128 + signal.SIGINT),
            (60, signal.SIGTERM, 128 + signal.SIGTERM),
            (60, signal.SIGHUP, 128 + signal.SIGHUP),
            (60, signal.SIGKILL, 128 + signal.SIGKILL),
            (60, signal.SIGQUIT, 128 + signal.SIGQUIT),
            (60, signal.SIGUSR1, 128 + signal.SIGUSR1),
            (60, signal.SIGUSR2, 128 + signal.SIGUSR2),
            (60, signal.SIGALRM, 128 + signal.SIGALRM),
            (60, signal.SIGPIPE, 128 + signal.SIGPIPE),
            (60, signal.SIGABRT, 128 + signal.SIGABRT),
            (60, signal.SIGRTMIN, 128 + signal.SIGRTMIN),
            (25, signal.SIGTERM, 128 + signal.SIGTERM),
            (24, signal.SIGTERM, 128 + signal.SIGTERM),
            (0, "C-c", 128 + signal.SIGINT),
        ]
        for count, how, status in cases:
            with self.subTest(bytes=count, signal=how):
                term = self.start(count)
                term.wait_for("Waiting to Download Data.  Press 'ESC' to Abort.")
                if count:
                    term.wait_for("Downloading...", timeout=10)
                time.sleep(0.5)  # the line is quiet now, far from the end of the download
                self.stop(term, how)
                self.assertEqual(term.wait_for_exit(), status)
                if how != signal.SIGKILL:
                    # The main screen, the cursor shown, echo and line editing on.
                    self.assertEqual(term.terminal_modes(), (False, True, True, True))
                kept = glob.glob(os.path.join(term.folder, "R*.DAT"))
                if count >= 25:
                    self.assertEqual(len(kept), 1, kept)
                    with open(kept[0], "rb") as f:
                        received = f.read()
                    self.assertEqual(len(received), count)
                    self.assertTrue(received == self.sent_bytes[:count], "bytes differ")
                else:
                    self.assertEqual(kept, [])
                term.close()

    def test_a_burst_just_before_esc_or_a_signal_is_kept_whole(self):
        # The burst and the key (or signal) are both waiting when tarvex goes on: it is stopped
        # while they come. A tty reports at most 4,095 bytes waiting at a time.
        big = os.path.join(self.work, "big.DAT")
        subprocess.run([SAMPLE, "--flights", "3", "--bytes-per-flight", "6000",
                        "--output", big], check=True, capture_output=True)
        with open(big, "rb") as f:
            big_bytes = f.read()
        count = 11776
        self.assertGreater(len(big_bytes), count)
        for how, status in [("Escape", None), (signal.SIGTERM, 128 + signal.SIGTERM)]:
            with self.subTest(how=how):
                term = self.start(count, delay=1.0, sent=big)
                term.wait_for("Waiting to Download Data.  Press 'ESC' to Abort.")
                os.kill(term.pid(), signal.SIGSTOP)
                time.sleep(2.0)  # the simulator writes its burst meanwhile
                if how == "Escape":
                    term.send("Escape")
                else:
                    os.kill(term.pid(), how)
                time.sleep(0.2)
                os.kill(term.pid(), signal.SIGCONT)
                if status is None:
                    term.wait_for("New Download File", timeout=10)
                    term.send("Escape")
                    term.wait_for_exit()
                else:
                    self.assertEqual(term.wait_for_exit(), status)
                kept = glob.glob(os.path.join(term.folder, "R*.DAT"))
                self.assertEqual(len(kept), 1, kept)
                with open(kept[0], "rb") as f:
                    received = f.read()
                self.assertEqual(len(received), count)
                self.assertTrue(received == big_bytes[:count], "bytes differ")
                term.close()


class StopsAndFaults(unittest.TestCase):
    """A stopped program leaves the terminal as the shell had it and draws its screen again when
    continued; a fault that kills it puts the terminal back before it dies."""

    def test_a_stop_gives_the_terminal_back_until_the_program_is_continued(self):
        for how in (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGSTOP):
            with self.subTest(signal=how), \
                    Terminal(TARVEX, env=NO_PORT, job_control=True) as term:
                subprocess.run([SAMPLE, "--flights", "1", "--output",
                                os.path.join(term.folder, "R031230.DAT")],
                               check=True, capture_output=True)
                open_chooser(term)
                pid = term.pid()
                os.kill(pid, how)
                term.wait_until(lambda: term.process_state(pid) == "T", what="the stop")
                if how != signal.SIGSTOP:  # nothing can answer SIGSTOP
                    term.wait_until(lambda: term.terminal_modes() == (False, True, True, True),
                                    what="the terminal given back")
                # Whatever the terminal shows meanwhile is drawn over at the continue.
                pane_tty = term.tmux("display-message", "-p", "-t", "tarvex",
                                     "#{pane_tty}").strip()
                with open(pane_tty, "w") as tty:
                    tty.write("\x1b[2J\x1b[Hleft by someone else")
                os.kill(pid, signal.SIGCONT)
                term.wait_until(lambda: term.terminal_modes()[:3] == (True, False, False),
                                what="the terminal taken again")
                rows = term.wait_for("Up/Dn Arrow Highlights, Enter Selects, Esc Aborts")
                self.assertNotIn("left by someone else", "\n".join(rows))
                term.send("Escape")
                term.wait_for("End Program")
                term.send("Escape")
                self.assertEqual(term.wait_for_exit(), 0)

    def test_a_fault_puts_the_terminal_back_before_the_program_dies_of_it(self):
        for how in (signal.SIGSEGV, signal.SIGBUS):
            with self.subTest(signal=how), Terminal(TARVEX, env=NO_PORT) as term:
                term.wait_for("Com Idle")
                os.kill(term.pid(), how)
                self.assertEqual(term.wait_for_exit(), 128 + how)
                self.assertEqual(term.terminal_modes(), (False, True, True, True))


class TimedPauses(unittest.TestCase):
    def test_a_second_esc_after_a_download_does_not_end_the_program(self):
        with Terminal(TARVEX, env=NO_PORT) as term:
            term.wait_for("no such device")
            term.send("Escape")
            time.sleep(0.3)
            term.send("Escape")
            rows = term.wait_for("End Program", timeout=5)
            self.assertEqual(rows[5], "   De-Compress New Data")
            time.sleep(0.3)
            self.assertIsNone(term.exit_status())
            term.send("Escape")
            self.assertEqual(term.wait_for_exit(), 0)

    def test_a_resize_during_the_port_menus_closing_pause_is_drawn_at_once(self):
        with Terminal(TARVEX, env=NO_PORT) as term:
            term.wait_for("no such device")
            term.send("Escape")
            term.wait_for("End Program")
            term.send("Down", "Down", "Down", "Enter")
            term.wait_for("Exit - Keep old settings")
            term.send("Escape")
            term.wait_for("** Not Saved **")
            term.tmux("resize-window", "-t", "tarvex", "-x", "60", "-y", "20")
            # Seen while the one-second pause still runs, the port menu still on the screen.
            rows = term.wait_for("Enlarge the terminal", timeout=0.8)
            self.assertIn("   Set Port - COM1:", rows)
            term.tmux("resize-window", "-t", "tarvex", "-x", "80", "-y", "25")
            term.wait_for("End Program")
            term.send("Escape")
            self.assertEqual(term.wait_for_exit(), 0)

if __name__ == "__main__":
    TARVEX, SAMPLE, SIMULATOR = (os.path.abspath(p) for p in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
