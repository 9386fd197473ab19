"""Checks run inside the test VM (scripts/vm/run_vm_test.py), on the kernel's own drivers: the
guest's ttyS0 is its console, ttyS1 a 16550 UART and ttyUSB0 an FTDI adapter, both fed from the
host by tarvex-monitor-sim; ttyS2 and ttyS3 have no UART behind them.

    guest_checks.py BUILD_DIR EXCHANGE_DIR
"""

import json
import os
import re
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "e2e"))
from terminal import Terminal  # noqa: E402

BUILD = EXCHANGE = None
BY_ID = "/dev/serial/by-id/usb-QEMU_QEMU_USB_SERIAL_TVX0001-if00-port0"
UART, ADAPTER = "COM2", "COM3"
HOST_PORT = {UART: "uart", ADAPTER: "adapter"}
DEVICE_SHOWN = {UART: "/dev/ttyS1", ADAPTER: BY_ID}
_requests = [0]


def program(name):
    return os.path.join(BUILD, "tools", name)


def ask_host(action, **details):
    """Writes a request for the host; returns its number, for wait_for_host."""
    _requests[0] += 1
    n = _requests[0]
    path = os.path.join(EXCHANGE, "req-%d" % n)
    with open(path + ".partial", "w") as f:
        json.dump(dict(details, action=action), f)
    os.rename(path + ".partial", path)
    return n


def wait_for_host(n, timeout=30):
    path = os.path.join(EXCHANGE, "ack-%d" % n)
    deadline = time.monotonic() + timeout
    while not os.path.exists(path):
        if time.monotonic() > deadline:
            raise AssertionError("the host did not answer request %d" % n)
        time.sleep(0.05)
    with open(path) as f:
        return json.load(f)


def payload(name, flights=1):
    """A data file from tarvex-sample with every byte value appended, shared with the host."""
    path = os.path.join(EXCHANGE, name)
    subprocess.run([program("tarvex-sample"), "--flights", str(flights), "--bytes-per-flight",
                    "1500", "--output", path], check=True, capture_output=True)
    with open(path, "ab") as f:
        f.write(bytes(range(256)) * 2)
    with open(path, "rb") as f:
        return path, f.read()


def settings(term, com, baud):
    with open(os.path.join(term.folder, "TARVEX.CFG"), "wb") as f:
        f.write(b'"%s:","%d"\r\n' % (com.encode(), baud))


def real_device(com):
    return os.path.realpath(DEVICE_SHOWN[com])


def stty(device):
    return subprocess.run(["stty", "-F", device, "-a"], capture_output=True,
                          text=True).stdout


class OnRealDrivers(unittest.TestCase):
    def tarvex(self, com, baud, user=None):
        binary = program("tarvex")
        term = Terminal(binary)
        if user:
            wrapper = os.path.join(term.root, "as-user")
            with open(wrapper, "w") as f:
                f.write("#!/bin/sh\nexec runuser -u %s -- %s\n" % (user, binary))
            os.chmod(wrapper, 0o755)
            os.chmod(term.root, 0o755)
            os.chmod(term.folder, 0o777)
            term.binary = wrapper
        settings(term, com, baud)
        term.start()
        self.addCleanup(term.close)
        return term

    def kept_file(self, term):
        rows = term.wait_for("   New Download File: R", timeout=60)
        name = rows[21].split("New Download File: ")[1].strip()
        with open(os.path.join(term.folder, name), "rb") as f:
            return f.read()

    def assert_same_bytes(self, received, sent):
        self.assertEqual(len(received), len(sent))
        self.assertTrue(received == sent, "the kept file differs from the sent one")
        self.assertEqual(set(received), set(range(256)))

    def end(self, term):
        """Esc ends the program after a download, and leads to the main menu before one."""
        term.send("Escape")
        term.wait_until(lambda: term.exit_status() is not None or "End Program" in term.screen(),
                        what="the program to end or the main menu")
        if term.exit_status() is None:
            term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)

    def test_list_ports_shows_the_uarts_with_a_port_and_the_adapter(self):
        listing = subprocess.run([program("tarvex"), "--list-ports"], capture_output=True,
                                 text=True, check=True).stdout
        print("\n" + listing, end="")
        lines = {line.split()[0]: line for line in listing.splitlines() if line.strip()}
        self.assertRegex(lines.get("COM1", ""), r"^COM1\s+/dev/ttyS0\b", listing)
        self.assertRegex(lines.get("COM2", ""), r"^COM2\s+/dev/ttyS1\b", listing)
        adapter = lines.get("COM3", "")
        for part in ("/dev/ttyUSB0", "by-id " + os.path.basename(BY_ID), "driver ftdi_sio",
                     "usb 0403:6001"):
            self.assertIn(part, adapter, listing)
        self.assertNotIn("ttyS2", listing)
        self.assertNotIn("ttyS3", listing)
        for n in (0, 1):
            with open("/sys/class/tty/ttyS%d/type" % n) as f:
                self.assertNotEqual(f.read().strip(), "0")

    def test_download_on_each_port_at_each_speed_keeps_the_bytes_sent(self):
        for com in (UART, ADAPTER):
            for baud in (9600, 19200):
                with self.subTest(port=com, baud=baud):
                    path, sent = payload("sent-%s-%d.DAT" % (com, baud))
                    term = self.tarvex(com, baud)
                    try:
                        rows = term.wait_for("Waiting to Download Data", timeout=30)
                        self.assertIn("%s = %s" % (com, DEVICE_SHOWN[com]), "\n".join(rows))
                        line = stty(real_device(com))
                        self.assertIn("speed %d baud" % baud, line)
                        flags = line.replace(";", " ").split()
                        for flag in ("-crtscts", "-ixon", "-ixoff", "clocal", "cread", "cs8",
                                     "-icanon", "-echo", "-opost"):
                            self.assertIn(flag, flags, line)
                        self.assertIn("min = 0; time = 0;", line)
                        n = ask_host("send", port=HOST_PORT[com], baud=baud, file=path)
                        term.wait_for("File Done  ", timeout=60)
                        # What a sender still holds would reach the next download.
                        self.assertEqual(wait_for_host(n)["status"], 0)
                        self.assert_same_bytes(self.kept_file(term), sent)
                        self.end(term)
                    finally:
                        term.close()  # a failed case must not hold the port

    def test_download_across_an_unplug_of_the_adapter_keeps_one_whole_file(self):
        path, sent = payload("sent-unplug.DAT", flights=2)
        term = self.tarvex(ADAPTER, 19200)
        term.wait_for("Waiting to Download Data", timeout=30)
        before = real_device(ADAPTER)
        pause_at = len(sent) // 2
        n = ask_host("send", port="adapter", baud=19200, file=path, pause_at=pause_at,
                     pause_seconds=3)
        folder_bytes = lambda: sum(os.path.getsize(os.path.join(term.folder, f))  # noqa: E731
                                   for f in os.listdir(term.folder) if f.endswith(".DAT"))
        term.wait_until(lambda: folder_bytes() >= pause_at, timeout=30, what="first half")
        replug = wait_for_host(ask_host("replug"))
        self.assertLess(replug["seconds"], 2.5, "the replug took too long for the pause")
        term.wait_for("File Done  ", timeout=60)
        self.assertEqual(wait_for_host(n)["status"], 0)
        self.assert_same_bytes(self.kept_file(term), sent)
        self.assertTrue(os.path.exists(BY_ID))
        print("\nadapter %s before the unplug, %s after" % (before, real_device(ADAPTER)))
        self.end(term)

    def test_second_tarvex_on_the_same_port_is_refused_as_in_use(self):
        first = self.tarvex(UART, 9600)
        first.wait_for("Waiting to Download Data", timeout=30)
        second = self.tarvex(UART, 9600)
        rows = second.wait_for("in use by another program", timeout=30)
        self.assertIn("/dev/ttyS1", "\n".join(rows))
        self.end(second)
        self.end(first)

    def test_user_outside_dialout_is_told_to_join_it(self):
        self.assertNotIn("dialout", subprocess.run(["id", "-Gn", "nobody"], capture_output=True,
                                                   text=True).stdout)
        term = self.tarvex(UART, 9600, user="nobody")
        rows = term.wait_for("join the dialout group, then log in again", timeout=30)
        print("\n" + "\n".join(row for row in rows if "dialout" in row))
        self.assertTrue(re.search(r"/dev/ttyS1.*permission denied|permission denied",
                                  "\n".join(rows)), "\n".join(rows))
        self.end(term)


if __name__ == "__main__":
    BUILD, EXCHANGE = sys.argv[1], sys.argv[2]
    del sys.argv[1:]
    unittest.main(verbosity=2)
