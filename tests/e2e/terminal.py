"""Drives the real tarvex program in a real 80 x 25 terminal (a private tmux server).

    with Terminal(tarvex_path, env={"TARVEX_COM1": "/dev/null-port"}) as term:
        term.wait_for("Waiting to Download Data")
        term.send("Escape")
        term.wait_until(lambda: term.highlighted() == ["De-Compress New Data"])
        term.send("Escape")
        assert term.wait_for_exit() == 0

The program runs in `term.folder`, a fresh temporary data folder (put data files there before
start()). Its exit status is caught by a small shell wrapper, which then keeps the pane alive so
that the last screen can still be read after the program has ended.
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time

_SGR = re.compile(r"\x1b\[([0-9;]*)m")
_OTHER_ESCAPE = re.compile(r"\x1b[\[\]()][0-9;?]*[A-Za-z]|\x1b.")

BLACK, LIGHT_GREY = 0, 7

# A port that does not exist, so that no real serial port is touched.
NO_PORT = {"TARVEX_COM1": "/dev/tarvex-e2e-missing"}


# Runs the program as a job of its own, the foreground one of the terminal, as a shell with job
# control does: only then do Ctrl+Z and friends stop it (the kernel does not stop a process
# group that no other group of the session waits on). Unlike a shell it leaves the terminal
# alone when the program stops, so that a test can look at what the program left and continue
# it with SIGCONT. Writes the exit status as a shell gives it.
_JOB_WRAPPER = """
import os, signal, sys
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execvp(sys.argv[2], sys.argv[2:])
for s in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(s, signal.SIG_IGN)
while True:
    status = os.waitpid(pid, os.WUNTRACED)[1]
    if not os.WIFSTOPPED(status):
        break
code = os.waitstatus_to_exitcode(status)
with open(sys.argv[1], "w") as f:
    f.write("%d\\n" % (code if code >= 0 else 128 - code))
os.execvp("sleep", ["sleep", "3600"])
"""


class Terminal:
    def __init__(self, binary, env=None, width=80, height=25, job_control=False):
        self.job_control = job_control
        self.binary = os.path.abspath(binary)
        self.env = dict(env or {})
        self.width, self.height = width, height
        self.root = tempfile.mkdtemp(prefix="tarvex-e2e-")
        self.folder = os.path.join(self.root, "data")
        os.mkdir(self.folder)
        self._status_file = os.path.join(self.root, "exit-status")
        self._socket = "tarvex-e2e-%d-%s" % (os.getpid(), os.path.basename(self.root))
        self._started = False

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()

    def tmux(self, *args):
        result = subprocess.run(["tmux", "-L", self._socket, "-f", "/dev/null", *args],
                                capture_output=True, text=True, check=True)
        return result.stdout

    def start(self):
        command = " ".join(
            ["env"] + [shlex.quote("%s=%s" % item) for item in self.env.items()]
            + [shlex.quote(self.binary)])
        # The traps keep the wrapper alive through Ctrl+C and friends; tarvex itself gets the
        # default dispositions, as it would from a login shell.
        script = "trap : INT TERM HUP; %s; echo $? > %s; exec sleep 3600" % (
            command, shlex.quote(self._status_file))
        if self.job_control:
            script = "exec python3 -c %s %s %s" % (
                shlex.quote(_JOB_WRAPPER), shlex.quote(self._status_file), command)
        self.tmux("new-session", "-d", "-x", str(self.width), "-y", str(self.height),
                  "-s", "tarvex", "-c", self.folder, "sh", "-c", script)
        self._started = True

    def close(self):
        if self._started:
            subprocess.run(["tmux", "-L", self._socket, "kill-server"], capture_output=True)
            self._started = False
        shutil.rmtree(self.root, ignore_errors=True)

    def send(self, *keys):
        """tmux key names: "Escape", "Down", "BTab", "Enter", "C-c", or literal text."""
        for key in keys:
            self.tmux("send-keys", "-t", "tarvex", key)

    def raw_rows(self):
        """The screen's rows with their colour escape codes."""
        return self.tmux("capture-pane", "-p", "-e", "-t", "tarvex").split("\n")[:self.height]

    def rows(self):
        """The screen's rows as plain text, trailing blanks removed."""
        text = self.tmux("capture-pane", "-p", "-t", "tarvex").split("\n")[:self.height]
        return [row.rstrip() for row in text] + [""] * (self.height - len(text))

    def screen(self):
        return "\n".join(self.rows())

    def highlighted(self):
        """Every run of characters shown black on light grey (or reversed), top to bottom."""
        runs = []
        for row in self.raw_rows():
            runs.extend(run.strip() for run in _highlighted_runs(row) if run.strip())
        return runs

    def wait_until(self, condition, timeout=15.0, what="condition"):
        deadline = time.monotonic() + timeout
        while True:
            if condition():
                return
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; screen:\n%s" % (what, self.screen()))
            time.sleep(0.02)

    def wait_for(self, text, timeout=15.0):
        self.wait_until(lambda: text in self.screen(), timeout, repr(text))
        return self.rows()

    def exit_status(self):
        """The program's exit status, or None while it runs."""
        try:
            with open(self._status_file) as f:
                return int(f.read().strip())
        except (FileNotFoundError, ValueError):
            return None

    def wait_for_exit(self, timeout=15.0):
        self.wait_until(lambda: self.exit_status() is not None, timeout, "the program to end")
        return self.exit_status()

    def terminal_modes(self):
        """What the program leaves the terminal in: (alternate screen on, cursor visible, echo
        on, canonical input on)."""
        flags = self.tmux("display-message", "-p", "-t", "tarvex",
                          "#{alternate_on} #{cursor_flag} #{pane_tty}").split()
        settings = subprocess.run(["stty", "-a", "-F", flags[2]], capture_output=True,
                                  text=True, check=True).stdout.split()
        return flags[0] == "1", flags[1] == "1", "echo" in settings, "icanon" in settings

    def process_state(self, pid):
        """The state letter of /proc/PID/stat: "T" while stopped, None once it ended."""
        try:
            with open("/proc/%d/stat" % pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except FileNotFoundError:
            return None

    def pid(self):
        """The process id of tarvex (the child of the wrapper shell), or None once it ended."""
        shell = int(self.tmux("display-message", "-p", "-t", "tarvex", "#{pane_pid}").strip())
        try:
            with open("/proc/%d/task/%d/children" % (shell, shell)) as f:
                children = f.read().split()
        except FileNotFoundError:
            return None
        return int(children[0]) if children else None


def open_chooser(term):
    """From the download screen at start-up to the archived data file chooser; its rows."""
    term.wait_for("Com Idle")
    term.send("Escape")
    term.wait_for("End Program")
    term.send("Down", "Enter")
    return term.wait_for("Up/Dn Arrow Highlights, Enter Selects, Esc Aborts")


def _highlighted_runs(row):
    fg, bg, reverse = None, None, False
    runs, current = [], ""
    position = 0
    while position < len(row):
        sgr = _SGR.match(row, position)
        if sgr:
            fg, bg, reverse = _apply_sgr(sgr.group(1), fg, bg, reverse)
            position = sgr.end()
            continue
        other = _OTHER_ESCAPE.match(row, position)
        if other:
            position = other.end()
            continue
        if reverse or (fg == BLACK and bg == LIGHT_GREY):
            current += row[position]
        elif current:
            runs.append(current)
            current = ""
        position += 1
    if current:
        runs.append(current)
    return runs


def _apply_sgr(parameters, fg, bg, reverse):
    for value in [int(p) if p else 0 for p in parameters.split(";")]:
        if value == 0:
            fg, bg, reverse = None, None, False
        elif value == 7:
            reverse = True
        elif value == 27:
            reverse = False
        elif 30 <= value <= 37:
            fg = value - 30
        elif value == 39:
            fg = None
        elif 40 <= value <= 47:
            bg = value - 40
        elif value == 49:
            bg = None
    return fg, bg, reverse
