#!/usr/bin/env python3
"""Runs tarvex against the kernel's own serial drivers: a small VM with an emulated 16550 UART
(8250 driver) and an FTDI USB-serial adapter (ftdi_sio), whose host ends are pseudo-terminals
fed by tarvex-monitor-sim. The guest runs this machine's own root (read-only over 9p, under a
tmpfs overlay), so it runs the programs of BUILD_DIR and tests/vm/guest_checks.py.

    run_vm_test.py BUILD_DIR [CACHE_DIR]

The guest asks for what only the host can do (send a file down a port, unplug and replug the
adapter) by writing req-N files into a shared folder; the host answers with ack-N.
Exit status: the guest checks' status; 77 when QEMU or the kernel package cannot be had; 1 with
"test rig failure" when QEMU crashes or the guest never reports.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import termios
import time
import tty

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
QEMU = "qemu-system-x86_64"
# The whole run, boot included, stays inside ctest's limit with room for a slow machine.
GUEST_DEADLINE_S = 170
ADAPTER_SERIAL = "TVX0001"
ADAPTER = "driver=usb-serial,id=adapter,bus=xhci.0,chardev=adapter,serial=%s,always-plugged=on" \
    % ADAPTER_SERIAL


class RigFailure(Exception):
    pass


def say(text):
    print("vm: " + text, flush=True)


def accelerator():
    # A /dev/kvm without the vmx/svm module behind it is a nested one, slower than emulation.
    hardware = any(os.path.isdir("/sys/module/" + m) for m in ("kvm_intel", "kvm_amd"))
    if hardware and os.access("/dev/kvm", os.R_OK | os.W_OK):
        return ["-accel", "kvm", "-cpu", "host"]
    return ["-accel", "tcg"]


class Qmp:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX)
        deadline = time.monotonic() + 10
        while True:
            try:
                self.sock.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline:
                    raise RigFailure("QEMU's control socket never opened")
                time.sleep(0.05)
        self.reader = self.sock.makefile("r")
        self.events = []
        self.reader.readline()
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        self.sock.sendall(json.dumps({"execute": name, "arguments": arguments}).encode() + b"\n")
        while True:
            line = self.reader.readline()
            if not line:
                raise RigFailure("QEMU closed its control socket")
            reply = json.loads(line)
            if "event" in reply:
                self.events.append(reply["event"])
            elif "error" in reply:
                raise RigFailure("QEMU refused %s: %s" % (name, reply["error"]["desc"]))
            else:
                return reply.get("return")

    def wait_event(self, name, timeout):
        self.sock.settimeout(timeout)
        try:
            while name not in self.events:
                line = self.reader.readline()
                if not line:
                    raise RigFailure("QEMU closed its control socket")
                reply = json.loads(line)
                if "event" in reply:
                    self.events.append(reply["event"])
        except socket.timeout:
            raise RigFailure("no %s from QEMU within %g s" % (name, timeout))
        finally:
            self.sock.settimeout(None)
        self.events.remove(name)


class Rig:
    def __init__(self, build, cache):
        self.build = build
        self.cache = cache
        self.work = os.path.join(build, "vm-run")
        self.exchange = os.path.join(self.work, "exchange")
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.exchange)
        self.console = os.path.join(self.work, "console.log")
        self.senders = {}
        self.held = []

    def boot(self, kernel, initrd):
        entry = os.path.join(SOURCE, "tests", "vm", "guest_entry.sh")
        command = [
            QEMU, "-machine", "q35", *accelerator(), "-smp", str(min(2, os.cpu_count() or 1)),
            "-m", "768M", "-display", "none", "-monitor", "none", "-no-reboot",
            "-kernel", kernel, "-initrd", initrd,
            "-append", "console=ttyS0 loglevel=3 panic=-1 tarvex_entry=%s tarvex_exchange=%s "
            "tarvex_build=%s tarvex_source=%s" % (entry, self.exchange, self.build, SOURCE),
            "-virtfs", "local,path=/,mount_tag=hostroot,security_model=none,readonly=on,"
            "multidevs=remap",
            "-virtfs", "local,path=%s,mount_tag=exchange,security_model=none" % self.exchange,
            "-chardev", "file,id=console,path=" + self.console, "-serial", "chardev:console",
            "-chardev", "pty,id=uart", "-serial", "chardev:uart",
            "-device", "qemu-xhci,id=xhci", "-chardev", "pty,id=adapter",
            "-device", ADAPTER.replace("driver=", "", 1),
            "-qmp", "unix:%s,server=on,wait=off" % os.path.join(self.work, "qmp"),
        ]
        self.qemu_log = open(os.path.join(self.work, "qemu.log"), "w")
        self.qemu = subprocess.Popen(command, stdout=self.qemu_log, stderr=subprocess.STDOUT)
        self.qmp = Qmp(os.path.join(self.work, "qmp"))
        self.ptys = {}
        for chardev in self.qmp.command("query-chardev"):
            if chardev["label"] in ("uart", "adapter"):
                self.ptys[chardev["label"]] = chardev["filename"].split(":", 1)[1]
        # Held open for the whole run: QEMU reads a pty only while its slave is open, and
        # otherwise looks again only once a second.
        for path in self.ptys.values():
            fd = os.open(path, os.O_RDWR | os.O_NOCTTY)
            tty.setraw(fd, termios.TCSANOW)
            self.held.append(fd)

    def qemu_ended(self):
        status = self.qemu.poll()
        if status is None:
            return None
        with open(os.path.join(self.work, "qemu.log")) as f:
            words = f.read().strip()
        if status < 0:
            return "QEMU crashed (%s)%s" % (signal.Signals(-status).name,
                                           ": " + words if words else "")
        return "QEMU ended with status %d%s" % (status, ": " + words if words else "")

    def send(self, request):
        command = [os.path.join(self.build, "tools", "tarvex-monitor-sim"),
                   "--device", self.ptys[request["port"]], "--baud", str(request["baud"]),
                   "--start-delay", "0", "--linger", "0.5"]
        if "pause_at" in request:
            command += ["--pause-at", str(request["pause_at"]),
                        "--pause-seconds", str(request["pause_seconds"])]
        log = open(os.path.join(self.work, "sender-%s.log" % request["n"]), "w")
        return subprocess.Popen(command + [request["file"]], stderr=log)

    def replug(self):
        # Data flowing through the adapter while it is removed can crash QEMU 7.2; the guest
        # asks for this only while the sender pauses.
        started = time.monotonic()
        self.qmp.command("device_del", id="adapter")
        self.qmp.wait_event("DEVICE_DELETED", 10)
        time.sleep(0.3)
        arguments = dict(item.split("=", 1) for item in ADAPTER.split(","))
        arguments["always-plugged"] = True
        self.qmp.command("device_add", **arguments)
        return {"seconds": round(time.monotonic() - started, 2)}

    def answer(self, n, reply):
        path = os.path.join(self.exchange, "ack-%d" % n)
        with open(path + ".partial", "w") as f:
            json.dump(reply, f)
        os.rename(path + ".partial", path)

    def serve(self):
        deadline = time.monotonic() + GUEST_DEADLINE_S
        n = 1
        result = os.path.join(self.exchange, "result")
        while not os.path.exists(result):
            ended = self.qemu_ended()
            if ended:
                raise RigFailure(ended + " before the guest reported")
            if time.monotonic() > deadline:
                raise RigFailure("the guest did not report within %d s" % GUEST_DEADLINE_S)
            request_path = os.path.join(self.exchange, "req-%d" % n)
            if os.path.exists(request_path):
                with open(request_path) as f:
                    request = json.load(f)
                request["n"] = n
                if request["action"] == "send":
                    self.senders[n] = self.send(request)
                elif request["action"] == "replug":
                    self.answer(n, self.replug())
                n += 1
            for sent_n, sender in list(self.senders.items()):
                if sender.poll() is not None:
                    self.answer(sent_n, {"status": sender.returncode})
                    del self.senders[sent_n]
            time.sleep(0.02)
        with open(result) as f:
            return int(f.read().strip() or 1)

    def stop(self):
        for sender in self.senders.values():
            sender.kill()
        if getattr(self, "qemu", None):
            try:
                self.qemu.wait(20)
            except subprocess.TimeoutExpired:
                self.qemu.kill()
                self.qemu.wait()
            ended = self.qemu_ended()
            if ended and self.qemu.returncode < 0 and self.qemu.returncode != -signal.SIGKILL:
                raise RigFailure(ended)
        for fd in self.held:
            os.close(fd)


def main():
    build = os.path.abspath(sys.argv[1])
    cache = os.path.abspath(sys.argv[2] if len(sys.argv) > 2
                            else os.path.join(SOURCE, "build", "vm-cache"))
    if not shutil.which(QEMU):
        print("SKIPPED: %s is not installed (Debian package qemu-system-x86)" % QEMU)
        return SKIP
    prepared = subprocess.run([sys.executable, os.path.join(HERE, "prepare_guest.py"), cache],
                              capture_output=True, text=True)
    if prepared.returncode == SKIP:
        print("SKIPPED: " + prepared.stderr.strip())
        return SKIP
    if prepared.returncode != 0:
        print("test rig failure: the guest could not be prepared: " + prepared.stderr.strip())
        return 1
    kernel, initrd = prepared.stdout.split()
    rig = Rig(build, cache)
    started = time.monotonic()
    status = 1
    try:
        rig.boot(kernel, initrd)
        status = rig.serve()
        rig.stop()
    except RigFailure as e:
        print("test rig failure: %s" % e)
        if getattr(rig, "qemu", None) and rig.qemu.poll() is None:
            rig.qemu.kill()
        status = 1
    finally:
        if os.path.exists(rig.console):
            with open(rig.console, errors="replace") as f:
                sys.stdout.write(f.read())
    say("%.1f s, exit status %d" % (time.monotonic() - started, status))
    return status


if __name__ == "__main__":
    sys.exit(main())
