"""The timed rounds of scripts/bench-interactive.sh: the interactive tarvex de-compressing a data
file in an 80 x 25 terminal against tarvex-convert on the same file.

Each interactive program runs in a pane of its own private tmux server, at the archived data file
chooser; a round presses Enter there and takes the time until the screen shows the run's last row
(the fuel line, or the prompt to press a key), then goes back to the chooser. The time is read through a tmux control client, which
hears each write to the pane as it comes, so that no polling runs beside the program. The converter
runs as a whole process (its rows to /dev/null, or --quiet). Before each run the file system is
synced, so that writing back the files of the run before does not fall on it. The configurations run in rotating
order round by round; each prints its best and median, and each interactive program its ratio to
the converter of the same build.

    bench_interactive.py FOLDER ROUNDS NAME=BIN_DIR...   (FOLDER holds big.DAT)
"""
import os
import queue
import statistics
import subprocess
import sys
import threading
import time

PROMPT = "Press any key to continue"
# The run's last row: the fuel line after a flight with fuel flow (a pause of a second follows,
# to let it be read), else the prompt.
RUN_ENDS = ("  MAIN=", PROMPT)
CHOOSER = "Up/Dn Arrow Highlights, Enter Selects, Esc Aborts"
TIMEOUT = 60.0


class Pane:
    """One interactive tarvex in a private tmux server, driven through a control client."""

    def __init__(self, name, binary, folder, prefix):
        self.name = name
        self.folder = folder
        self.socket = "tarvex-bench-%d-%s" % (os.getpid(), name)
        self.tmux = ["tmux", "-L", self.socket, "-f", "/dev/null"]
        command = " ".join([*prefix, "env", "TARVEX_COM1=/dev/tarvex-bench-missing", binary])
        subprocess.run([*self.tmux, "new-session", "-d", "-x", "80", "-y", "25", "-s", "bench",
                        "-c", folder, "sh", "-c", command + "; exec sleep 3600"], check=True)
        # The control client must not size the window to its own.
        subprocess.run([*self.tmux, "set-option", "-g", "window-size", "manual"], check=True)
        self.control = subprocess.Popen([*self.tmux, "-C", "attach", "-t", "bench"],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.events = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        """Puts ("output", time) for each write to the pane and ("reply", lines) for each
        command's answer."""
        reply = None
        for line in self.control.stdout:
            now = time.perf_counter_ns()
            text = line.decode("utf-8", "replace").rstrip("\n")
            if reply is not None:
                if text.startswith("%end") or text.startswith("%error"):
                    self.events.put(("reply", reply))
                    reply = None
                else:
                    reply.append(text)
            elif text.startswith("%begin"):
                reply = []
            elif text.startswith("%output"):
                self.events.put(("output", now))

    def command(self, text):
        self.control.stdin.write((text + "\n").encode())
        self.control.stdin.flush()

    def rows(self):
        """The screen's rows, what has been written meanwhile set aside."""
        self.command("capture-pane -p -t bench")
        while True:
            kind, value = self.events.get(timeout=TIMEOUT)
            if kind == "reply":
                return value

    def wait_for(self, text):
        deadline = time.monotonic() + TIMEOUT
        while not any(text in row for row in self.rows()):
            if time.monotonic() > deadline:
                sys.exit("%s: timed out waiting for %r:\n%s" % (self.name, text,
                                                                  "\n".join(self.rows())))
            time.sleep(0.02)

    def open_chooser(self):
        self.wait_for("Com Idle")
        self.command("send-keys -t bench Escape")
        self.wait_for("End Program")
        self.command("send-keys -t bench Down Enter")
        self.wait_for(CHOOSER)

    def timed_run(self):
        """Enter at the chooser until the run's last row is on the screen; the time, the screen."""
        remove_csv_files(self.folder)
        self.rows()  # nothing is left unanswered
        while not self.events.empty():
            self.events.get()
        os.sync()
        t0 = time.perf_counter_ns()
        self.command("send-keys -t bench Enter")
        last_output = None
        asked = False
        written_since = False  # written to since the screen was last asked for
        deadline = time.monotonic() + TIMEOUT
        while True:
            kind, value = self.events.get(timeout=TIMEOUT)
            if kind == "output":
                last_output, written_since = value, True
            elif any(end in row for row in value for end in RUN_ENDS):
                took = last_output - t0
                screen = value
                break
            else:
                asked = False
            if time.monotonic() > deadline:
                sys.exit("%s: the run did not end:\n%s" % (self.name, "\n".join(self.rows())))
            if written_since and not asked:
                self.command("capture-pane -p -t bench")
                asked, written_since = True, False
        # Back to the chooser: any key once the prompt is there (keys in the pause are dropped),
        # then the menu's highlighted item, which is the chooser's.
        self.wait_for(PROMPT)
        self.command("send-keys -t bench x")
        self.wait_for("End Program")
        self.command("send-keys -t bench Enter")
        self.wait_for(CHOOSER)
        return took, screen

    def close(self):
        self.control.stdin.close()
        subprocess.run([*self.tmux, "kill-server"], capture_output=True)


def remove_csv_files(folder):
    for name in os.listdir(folder):
        if name.endswith(".CSV"):
            os.remove(os.path.join(folder, name))


def convert_run(convert, options, prefix, out):
    # Each configuration has a folder of its own, and the files of its run before are removed
    # from it, as in the interactive program's: creating names in a folder with recently
    # removed ones costs the file system more than in a fresh one.
    os.makedirs(out, exist_ok=True)

    def run():
        remove_csv_files(out)
        os.sync()
        t0 = time.perf_counter_ns()
        subprocess.run([*prefix, convert, *options, "--output-dir", out, "big.DAT"], check=True,
                       stdout=subprocess.DEVNULL)
        return time.perf_counter_ns() - t0, None
    return run


def same_files(a, b):
    names = sorted(n for n in os.listdir(a) if n.endswith(".CSV"))
    if names != sorted(n for n in os.listdir(b) if n.endswith(".CSV")):
        return False
    for name in names:
        if subprocess.run(["cmp", "-s", os.path.join(a, name), os.path.join(b, name)]).returncode:
            return False
    return True


def main():
    folder, rounds = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    builds = [arg.split("=", 1) for arg in sys.argv[3:]]
    prefix = ("taskset", "-c", os.environ["CPUS"]) if os.environ.get("CPUS") else ()
    os.chdir(folder)
    panes, configs = [], []
    try:
        for name, bin_dir in builds:
            pane_folder = os.path.join(folder, "pane-" + name)
            os.mkdir(pane_folder)
            os.link("big.DAT", os.path.join(pane_folder, "R031230.DAT"))
            pane = Pane(name, os.path.join(bin_dir, "tarvex"), pane_folder, prefix)
            panes.append(pane)
            pane.open_chooser()
            convert = os.path.join(bin_dir, "tarvex-convert")
            configs += [
                (name + " tarvex", pane.timed_run, name),
                (name + " tarvex-convert", convert_run(convert, [], prefix, "out-" + name), None),
                (name + " tarvex-convert --quiet",
                 convert_run(convert, ["--quiet"], prefix, "quiet-" + name), None),
            ]
        times = {name: [] for name, _, _ in configs}
        screens = {}
        for r in range(rounds):
            for k in range(len(configs)):
                name, run, build = configs[(r + k) % len(configs)]
                took, screen = run()
                times[name].append(took)
                if screen is not None:
                    screens.setdefault(build, screen)
    finally:
        for pane in panes:
            pane.close()

    print(f"{'':34}{'best':>9}{'median':>9}   x tarvex-convert of the same build, best / median")
    for name, _, build in configs:
        best, median = min(times[name]), statistics.median(times[name])
        ratio = ""
        if build is not None:
            ref = times[build + " tarvex-convert"]
            ratio = f"   {best / min(ref):5.2f} / {median / statistics.median(ref):5.2f}"
        print(f"{name:34}{best / 1e6:7.1f}ms{median / 1e6:7.1f}ms{ratio}")
    # What the program leaves must not depend on the build: the last screen, the CSV files.
    names = [name for name, _ in builds]
    for name in names[1:]:
        if screens[name] != screens[names[0]]:
            print("the last screen differs between %s and %s" % (names[0], name))
            print("\n".join(screens[names[0]]) + "\n---\n" + "\n".join(screens[name]))
            sys.exit(1)
    for name in names:
        if not same_files(os.path.join(folder, "pane-" + name), os.path.join(folder, "out-" + name)):
            sys.exit("%s: the interactive program's CSV files differ from the converter's" % name)
    print("last screen: the same for " + ", ".join(names) + "; CSV files: the same as the converter's")


if __name__ == "__main__":
    main()
