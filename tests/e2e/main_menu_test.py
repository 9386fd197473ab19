"""The real tarvex in an 80 x 25 terminal: start-up download screen, main menu keys, the end."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from terminal import Terminal  # noqa: E402

TARVEX = None
MENU = ["De-Compress New Data", "De-Compress Archived Data", "Download New Data",
        "Configure Com Port", "End Program"]


class MainMenuInATerminal(unittest.TestCase):
    def setUp(self):
        # A pseudo-terminal of the test's own stands in for the port, so that no real serial
        # port is touched (a device that cannot be opened shows its failure instead of the
        # waiting message).
        master, slave = os.openpty()
        port = os.ttyname(slave)
        os.close(slave)
        self.addCleanup(os.close, master)
        self.term = Terminal(TARVEX, env={"TARVEX_COM1": port, "TARVEX_COM2": port})
        self.term.start()
        self.addCleanup(self.term.close)

    def highlight_is(self, item):
        self.term.wait_until(lambda: self.term.highlighted() == [item], what="highlight on " + item)

    def test_menu_keys_and_clean_end(self):
        term = self.term
        rows = term.wait_for("Waiting to Download Data.  Press 'ESC' to Abort.")
        self.assertTrue(rows[0].startswith("\u2550\u2550Tarvex V1.4"), rows[0])

        term.send("Escape")
        rows = term.wait_for("End Program")
        self.assertEqual(rows[5:10], ["   " + item for item in MENU])
        self.highlight_is(MENU[0])

        term.send("Down")
        self.highlight_is(MENU[1])
        term.send("Tab", "Down", "Down", "Down")  # the last Down stops on the last item
        self.highlight_is(MENU[4])
        term.send("Up")
        self.highlight_is(MENU[3])
        term.send("BTab")
        self.highlight_is(MENU[2])
        term.send("Home")
        self.highlight_is(MENU[0])
        term.send("Up")  # nothing above the first item
        term.send("x")   # no letter hot keys
        self.highlight_is(MENU[0])

        term.send("Escape")
        self.assertEqual(term.wait_for_exit(), 0)
        # The alternate screen is gone; the closing message was written again after it.
        self.assertIn("End of Program", term.screen())

    def test_ctrl_c_ends_cleanly_with_a_message(self):
        term = self.term
        term.wait_for("Waiting to Download Data.")
        term.send("C-c")
        status = term.wait_for_exit()
        self.assertEqual(status, 128 + 2)
        self.assertIn("Program Interrupted", term.screen())


if __name__ == "__main__":
    TARVEX = sys.argv.pop(1)
    unittest.main()
