"""The real tarvex receiving a generated data file from the monitor simulator over a
pseudo-terminal, in an 80 x 25 terminal: the kept data file must equal the sent one byte for byte,
and the CSV files that "De-Compress New Data" then writes must equal tarvex-convert's.

    download_e2e.py TARVEX TARVEX_SAMPLE TARVEX_MONITOR_SIM TARVEX_CONVERT
"""

import glob
import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from new_data import decompress_new_data  # noqa: E402
from terminal import Terminal  # noqa: E402

TARVEX = SAMPLE = SIMULATOR = CONVERT = None
FLIGHTS = 2
BY_ID_NAME = "usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"


class DownloadOverAPseudoTerminal(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="tarvex-download-e2e-")
        self.sent = os.path.join(self.work, "sent.DAT")
        subprocess.run([SAMPLE, "--flights", str(FLIGHTS), "--bytes-per-flight", "3000",
                        "--output", self.sent], check=True, capture_output=True)
        self.link = os.path.join(self.work, "monitor-port")
        self.log = open(os.path.join(self.work, "simulator.log"), "w")
        self.addCleanup(self.log.close)

    def tearDown(self):
        subprocess.run(["rm", "-rf", self.work])

    def start(self, *simulator_options, env=None):
        simulator = subprocess.Popen(
            [SIMULATOR, "--create-pty", self.link, "--baud", "19200", *simulator_options,
             self.sent], stderr=self.log)
        self.addCleanup(simulator.wait, 30)
        self.addCleanup(simulator.kill)
        term = Terminal(TARVEX, env={"TARVEX_COM1": self.link} if env is None else env)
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

    def end(self, term):
        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)

    def test_paced_transfer_at_19200_is_received_byte_for_byte_then_de_compressed(self):
        term = self.start("--linger", "12")
        term.wait_for("Waiting to Download Data.  Press 'ESC' to Abort.")
        rows = term.wait_for("Downloading...             Press 'ESC' to Abort.", timeout=20)
        self.assertEqual(rows[3][10:21], "Com Active ")
        term.wait_for("File Done  ", timeout=60)
        name = self.received_file(term)
        decompress_new_data(self, term, CONVERT, name, FLIGHTS)
        self.end(term)

    def test_port_that_goes_and_comes_back_continues_the_same_file(self):
        # Away, the port is quiet: it must be back well inside the quiet time that ends a
        # download (tarvex looks for it once a second), even on a loaded machine.
        term = self.start("--disconnect-at", "2500", "--reconnect-after", "0.3",
                          "--start-delay", "0.5", "--linger", "12")
        self.received_file(term)
        self.end(term)
        with open(os.path.join(self.work, "simulator.log")) as f:
            self.assertIn("disconnected after 2500 bytes", f.read())

    def test_an_adapter_under_its_by_id_name_is_com1_with_no_setting(self):
        # A laptop: four ttyS nodes with no UART behind them, and one USB adapter whose by-id
        # link (the simulator's pseudo-terminal here) udev has made.
        machine = os.path.join(self.work, "machine")
        for n in range(4):
            os.makedirs(os.path.join(machine, "sys/class/tty/ttyS%d" % n))
            with open(os.path.join(machine, "sys/class/tty/ttyS%d/type" % n), "w") as f:
                f.write("0\n")
        by_id = os.path.join(machine, "dev/serial/by-id")
        os.makedirs(by_id)
        self.link = os.path.join(by_id, BY_ID_NAME)
        env = {"TARVEX_PORT_ROOT": machine}
        term = self.start("--start-delay", "1", "--linger", "12", env=env)
        rows = term.wait_for("Downloading...             Press 'ESC' to Abort.", timeout=20)
        self.assertEqual(rows[1], "COM1:19200,N,8,1,CS0,DS0,CD0,IR4")
        self.assertTrue(rows[4].startswith("COM1 = "), rows[4])
        self.assertTrue(rows[4].endswith("/dev/serial/by-id/" + BY_ID_NAME), rows[4])
        self.assertLessEqual(len(rows[4]), 80)
        self.received_file(term)
        listed = subprocess.run([TARVEX, "--list-ports"], env=dict(os.environ, **env),
                                capture_output=True, text=True, check=True).stdout
        pts = os.path.realpath(self.link)
        self.assertEqual(listed, "COM1  %s  by-id %s\n" % (pts, BY_ID_NAME))
        self.end(term)


if __name__ == "__main__":
    TARVEX, SAMPLE, SIMULATOR, CONVERT = (os.path.abspath(p) for p in sys.argv[1:5])
    del sys.argv[1:5]
    unittest.main()
