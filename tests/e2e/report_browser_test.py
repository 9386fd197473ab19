"""tarvex-report end to end: the page of a generated data file, opened in a real browser
(headless chromium), must show drawn charts and the exceedance marks; the engine history of
several files counts a repeated file's flights once and draws its charts; at 400 px nothing runs
off the page; the program keeps every existing file and writes no CSV file unless asked; a
flight of 65,000 lines still makes a small page.

The flights table (--table) is checked cell by cell against figures computed here, apart from
the program, from the CSV files tarvex-convert makes of the same generated files.

Usage: report_browser_test.py TARVEX_REPORT TARVEX_SAMPLE TARVEX_CONVERT
The browser checks are skipped, with the reason, where chromium is missing or cannot start.
The screenshot is left in the current folder (when it may be written) as report_screenshot.png
for a person to see.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from png_pixels import count_near, read_png  # noqa: E402

import csv  # noqa: E402

REPORT = SAMPLE = CONVERT = None

# Colours of the page: cylinders 1..5 (6 is black, like the text), a single-value line, the
# limit line, the shaded zone beyond a limit (red at 20 % on white) and the background of a
# table cell beyond its limit.
CYLINDER_COLOURS = [(0x00, 0x72, 0xb2), (0xe6, 0x9f, 0x00), (0x00, 0x9e, 0x73),
                    (0xcc, 0x79, 0xa7), (0x56, 0xb4, 0xe9)]
SINGLE_LINE = (0x1a, 0x1a, 0x6e)
LIMIT_RED = (0xc6, 0x28, 0x28)
BEYOND_SHADE = (251, 215, 215)
OVER_CELL = (0xfd, 0xe2, 0xe2)


def header_line(body):
    x = 0
    for c in body:
        x ^= c
    return b"$" + body + b"*%02X\r\n" % x


def with_alarm_limits(data, limits):
    """The data file with its "A" line replaced (check digits made anew)."""
    start = data.index(b"$A,")
    end = data.index(b"\n", start) + 1
    return data[:start] + header_line(b"A," + limits) + data[end:]


def xor(data):
    x = 0
    for c in data:
        x ^= c
    return x


def record(flags_groups, repeat, presence, signs, values):
    flags = 0
    for g in flags_groups:
        flags |= 1 << g
    body = bytes([flags, flags, repeat]) + bytes(presence[g] for g in sorted(flags_groups))
    body += bytes(signs[g] for g in sorted(flags_groups) if g < 6) + bytes(values)
    return body + bytes([xor(body)])


def long_flight_file():
    """One single-engine flight (E1, C1) that passes the 65,000-line limit: a first record that
    sets E1 1400 and C1 380, then records that move C1 by one and repeat it three times."""
    config = (1 << 2) | (1 << 11) | (1 << 28)
    header = bytes([0, 1, (config >> 8) & 255, config & 255, (config >> 24) & 255,
                    (config >> 16) & 255, 0, 32, 0, 0])
    header += bytes([(103 << 1) | 0, (6 << 5 | 2) & 255, 9 << 3, 0])
    header += bytes([xor(header)])
    block = header + record({0, 1, 6}, 0, {0: 1, 1: 1, 6: 1}, {0: 0, 1: 0},
                            [1160 & 255, 140, 1160 >> 8])
    level = 0
    for i in range(16300):
        up = (i * 7919) % 5 < 2 if level < 20 else False
        level += 1 if up else -1
        block += record({1}, 3, {1: 1}, {1: 0 if up else 1}, [1])
    if len(block) % 2:
        block += record({3}, 0, {3: 0x80}, {3: 0}, [1])
    text = header_line(b"U,N65000") + header_line(b"A,155,125,100,415,60,1650,230,90")
    text += header_line(b"F,0,56,0,2950,0") + header_line(b"T,6,2,3,18,0,0")
    text += header_line(b"C,700,4127,1,0,213")
    text += header_line(b"D,1,%d" % (len(block) // 2)) + header_line(b"L,0")
    return text + block + header_line(b"E,0")


def chromium():
    return os.environ.get("TARVEX_CHROMIUM") or shutil.which("chromium") or \
        shutil.which("chromium-browser")


def run_browser(exe, profile, extra, page):
    command = [exe, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile]
    if os.geteuid() == 0:
        command.append("--no-sandbox")  # chromium refuses to run as root with its sandbox
    return subprocess.run(command + extra + ["file://" + page], capture_output=True,
                          timeout=90)


class ReportProgram(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tarvex-report-e2e-")
        self.addCleanup(shutil.rmtree, self.folder)
        generated = os.path.join(self.folder, "generated.DAT")
        subprocess.run([SAMPLE, "--flights", "3", "--bytes-per-flight", "20000", "--seed", "5",
                        "--output", generated], check=True, capture_output=True)
        with open(generated, "rb") as f:
            data = f.read()
        os.remove(generated)
        # The generated limits lie above every generated CHT; this CHT limit is one that the
        # climbs cross.
        self.data_file = os.path.join(self.folder, "R030315.DAT")
        with open(self.data_file, "wb") as f:
            f.write(with_alarm_limits(data, b"155,125,100,390,60,1650,230,90"))

    def report(self, *args):
        return subprocess.run([REPORT, *args], cwd=self.folder, capture_output=True, text=True,
                              timeout=60)

    def test_writes_the_page_once_and_no_csv_file(self):
        result = self.report("R030315.DAT")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("wrote R030315.html", result.stdout)
        self.assertEqual(sorted(os.listdir(self.folder)), ["R030315.DAT", "R030315.html"])
        page = os.path.join(self.folder, "R030315.html")
        with open(page, "rb") as f:
            first = f.read()
        again = self.report("--quiet", "R030315.DAT")
        self.assertEqual(again.returncode, 2)
        self.assertEqual(again.stdout, "")
        self.assertIn("exists already", again.stderr)
        with open(page, "rb") as f:
            self.assertEqual(f.read(), first)
        other = self.report("--quiet", "--output", "other.html", "R030315.DAT")
        self.assertEqual(other.returncode, 0, other.stderr)
        with open(os.path.join(self.folder, "other.html"), "rb") as f:
            self.assertEqual(f.read(), first, "the same data gives the same page")
        # A missing name, a folder, and a FIFO that nothing writes to (opening it would wait):
        # each is refused with its reason, and no page is made.
        os.mkdir(os.path.join(self.folder, "R999998.DAT"))
        os.mkfifo(os.path.join(self.folder, "R999997.DAT"))
        for name, reason in (("R999999.DAT", "cannot be opened"), ("R999998.DAT", "is not a file"),
                             ("R999997.DAT", "is not a file")):
            refused = self.report("--quiet", "--output", "x.html", name)
            self.assertEqual(refused.returncode, 2, name)
            self.assertIn(reason, refused.stderr, name)
            self.assertFalse(os.path.exists(os.path.join(self.folder, "x.html")))

    def test_a_signal_leaves_no_page_table_or_sections_behind(self):
        big = os.path.join(self.folder, "R030401.DAT")
        subprocess.run([SAMPLE, "--flights", "129", "--bytes-per-flight", "130000", "--output",
                        big], check=True)
        # ten copies of the large file (a file named twice is read once): long enough to be
        # stopped in the middle, once its files are there
        copies = ["R0304%02d.DAT" % n for n in range(2, 11)]
        for name in copies:
            shutil.copy(big, os.path.join(self.folder, name))
        run = subprocess.Popen([REPORT, "--quiet", "--output", "stopped.html", "--table",
                                "stopped.csv", "R030401.DAT"] + copies, cwd=self.folder,
                               stderr=subprocess.PIPE, text=True)
        page = os.path.join(self.folder, "stopped.html")
        deadline = time.monotonic() + 20
        while not os.path.exists(page) and time.monotonic() < deadline:
            time.sleep(0.01)
        time.sleep(0.1)
        self.assertIsNone(run.poll(), "the report ended before it could be stopped")
        run.send_signal(signal.SIGTERM)
        _, err = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 128 + signal.SIGTERM, err)
        self.assertIn("no page written", err)
        self.assertEqual(sorted(os.listdir(self.folder)),
                         sorted(["R030315.DAT", "R030401.DAT"] + copies))

    def test_a_flight_of_65000_lines_makes_a_small_page(self):
        with open(os.path.join(self.folder, "R030602.DAT"), "wb") as f:
            f.write(long_flight_file())
        result = self.report("--output", "long.html", "R030602.DAT")
        self.assertEqual(result.returncode, 1, result.stderr)  # the line limit is damage
        with open(os.path.join(self.folder, "long.html"), encoding="utf-8") as f:
            page = f.read()
        samples = int(re.search(r"\((\d+) samples\)", page).group(1))
        self.assertIn(samples, (65001, 65002))
        self.assertIn("more than 65,000 samples", page)
        self.assertLess(len(page), 300_000, "the charts are thinned")

    def test_a_folder_of_thousands_of_flights_gives_a_small_page_the_browser_opens(self):
        """30 data files of 129 flights each, every fourth crossing a limit: the page stays small,
        its tables list the most recent flights while the table file keeps them all, and the
        browser opens and draws it. How long that takes against an empty page is measured by
        scripts/bench-report.sh, not here."""
        exe = chromium()
        if exe is None:
            self.skipTest("chromium is not installed (scripts/install-deps.sh installs it)")
        names = []
        for seed in range(1, 31):
            name = "R04%04d.DAT" % seed
            subprocess.run([SAMPLE, "--flights", "129", "--bytes-per-flight", "4000", "--seed",
                            str(seed), "--exceedances", "--output", name], cwd=self.folder,
                           check=True, capture_output=True)
            names.append(name)
        result = self.report("--quiet", "--output", "folder.html", "--table", "folder.csv",
                             *names)
        self.assertEqual(result.returncode, 0, result.stderr)
        page = os.path.join(self.folder, "folder.html")
        self.assertLess(os.path.getsize(page), 2_000_000)
        with open(page, encoding="utf-8") as f:
            text = f.read()
        self.assertIn("200 most recent of the", text)
        with open(os.path.join(self.folder, "folder.csv"), encoding="utf-8") as f:
            rows = sum(1 for _ in f) - 1
        self.assertGreater(rows, text.count("<tr"), "the table file keeps every flight")
        shot = os.path.join(self.folder, "shot.png")
        opened = run_browser(exe, os.path.join(self.folder, "profile"),
                             ["--window-size=1280,1000", "--screenshot=" + shot], page)
        if opened.returncode != 0:
            self.skipTest("chromium cannot start here (exit status %d)" % opened.returncode)
        self.assertGreater(os.path.getsize(shot), 0)

    def test_the_browser_shows_the_charts_and_the_marks(self):
        exe = chromium()
        if exe is None:
            self.skipTest("chromium is not installed (scripts/install-deps.sh installs it)")
        self.assertEqual(self.report("--quiet", "R030315.DAT").returncode, 0)
        page = os.path.join(self.folder, "R030315.html")
        profile = os.path.join(self.folder, "profile")
        dom = run_browser(exe, profile, ["--dump-dom"], page)
        if dom.returncode != 0 or b"<html" not in dom.stdout:
            self.skipTest("chromium cannot start here (exit status %d): %s" % (
                dom.returncode, dom.stderr.decode(errors="replace").strip()[-300:]))
        text = dom.stdout.decode()
        # EGT, CHT, oil, oil pressure, CLD, DIF, RPM, MAP, HP, fuel flow and used, volts, OAT.
        self.assertGreaterEqual(text.count('<svg class="chart"'), 13 * 3)
        self.assertGreaterEqual(text.count('class="over"'), 3)  # a CHT peak per flight
        self.assertIn('class="beyond" data-limit="3"', text)
        self.assertIn('class="limit" data-limit="3"', text)

        shot = os.path.join(self.folder, "shot.png")
        result = run_browser(exe, profile, ["--window-size=1100,3200", "--screenshot=" + shot],
                             page)
        self.assertEqual(result.returncode, 0, result.stderr.decode(errors="replace")[-500:])
        if os.access(".", os.W_OK):
            shutil.copy(shot, "report_screenshot.png")
        image = read_png(shot)
        self.assertEqual(image[:2], (1100, 3200))
        # The history's charts and flight 1's lie in this view: every cylinder's line is drawn
        # (far more pixels than its legend key), and so are the single lines.
        whole = (0, 0, 1100, 3200)
        for i, colour in enumerate(CYLINDER_COLOURS, start=1):
            self.assertGreater(count_near(image, colour, 20, whole), 500, "cylinder %d" % i)
        self.assertGreater(count_near(image, SINGLE_LINE, 20, whole), 2000)
        # The exceedance marks: the CHT peaks in the tables, the zone beyond the CHT limit and
        # the limit line in the charts.
        self.assertGreater(count_near(image, OVER_CELL, 6, whole), 1000)
        self.assertGreater(count_near(image, BEYOND_SHADE, 8, whole), 300)
        self.assertGreater(count_near(image, LIMIT_RED, 40, whole), 200)

    def test_the_history_of_several_files_and_a_narrow_window(self):
        exe = chromium()
        if exe is None:
            self.skipTest("chromium is not installed (scripts/install-deps.sh installs it)")
        later = os.path.join(self.folder, "R030320.DAT")
        subprocess.run([SAMPLE, "--flights", "2", "--bytes-per-flight", "6000", "--seed", "6",
                        "--first-flight", "4", "--exceedances", "--output", later], check=True)
        copy = os.path.join(self.folder, "R030315A.DAT")
        shutil.copy(self.data_file, copy)
        result = self.report("--quiet", "--output", "history.html", "R030320.DAT",
                             "R030315.DAT", "R030315A.DAT")
        self.assertEqual(result.returncode, 0, result.stderr)
        page = os.path.join(self.folder, "history.html")
        # A headless window is at least 500 px wide: the page is seen in a frame 400 px wide,
        # whose width the frame's document measures into the probe's title.
        probe = os.path.join(self.folder, "probe.html")
        with open(probe, "w", encoding="utf-8") as f:
            f.write('<!DOCTYPE html><html><head><title>-</title></head><body style="margin:0">'
                    '<iframe id="f" src="history.html" style="width:400px;height:2600px;'
                    'border:0"></iframe><script>document.getElementById("f").onload = '
                    'function () { var d = this.contentDocument.documentElement; '
                    'document.title = "width " + d.scrollWidth + " of " + '
                    'this.contentWindow.innerWidth; };</script></body></html>')
        profile = os.path.join(self.folder, "profile")
        frames = ["--allow-file-access-from-files", "--virtual-time-budget=5000"]
        dom = run_browser(exe, profile, frames + ["--window-size=600,2600", "--dump-dom"], probe)
        if dom.returncode != 0 or b"<html" not in dom.stdout:
            self.skipTest("chromium cannot start here (exit status %d)" % dom.returncode)
        title = re.search(r"<title>width (\d+) of (\d+)</title>", dom.stdout.decode())
        self.assertIsNotNone(title, "the frame did not measure itself")
        width, window = map(int, title.groups())
        self.assertEqual(window, 400)
        self.assertLessEqual(width, window, "something runs off a 400 px window")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        history = text[text.index('class="history"'):text.index("<article")]
        for title in ("Peak CHT by cylinder", "Peak EGT by cylinder",
                      "Oil temperature min and max"):
            self.assertIn(title, history)
        self.assertGreaterEqual(history.count('<svg class="chart"'), 3)
        self.assertIn("3 copies of flights were left out", history)
        # Five flights, each once, in time order: the later file was named first, and its
        # flights start among the others' (the same day), so read order is not time order.
        rows = re.findall(r'<tr><td>(\d\d/\d\d/\d\d \d\d:\d\d)</td><td>(?:<a[^>]*>)?(\d+)',
                          history)
        self.assertEqual(sorted(number for _, number in rows), ["1", "2", "3", "4", "5"])
        starts = [start for start, _ in rows]
        self.assertEqual(starts, sorted(starts))
        self.assertNotEqual([number for _, number in rows], ["4", "5", "1", "2", "3"])
        shot = os.path.join(self.folder, "narrow.png")
        result = run_browser(exe, profile, frames + ["--window-size=600,2600",
                                                     "--screenshot=" + shot], probe)
        self.assertEqual(result.returncode, 0)
        if os.access(".", os.W_OK):
            shutil.copy(shot, "report_history_400px.png")
        image = read_png(shot)
        self.assertGreater(count_near(image, CYLINDER_COLOURS[0], 20, (0, 0, 400, 2600)), 150,
                           "the history's charts are drawn at 400 px")


LIMIT_CODES = ["Vhi", "Vlo", "DIF", "Chi", "CLD", "Thi", "Ohi", "Olo"]


def alarm_limits(data):
    """The eight limits of the data file's "A" line, read here from its bytes."""
    start = data.index(b"$A,") + 3
    fields = data[start:data.index(b"*", start)].split(b",")
    return dict(zip(LIMIT_CODES, (int(f) for f in fields)))


def number(text):
    return None if text == '"NA"' else float(text)


def csv_figures(path, limits):
    """Per engine prefix ("" or "L"/"R"), the table's figures computed from one CSV file."""
    with open(path, newline="") as f:
        lines = f.read().split("\r\n")
    headings = [h.strip('"') for h in lines[6].split(",")]
    rows = [line.split(",") for line in lines[7:] if line]
    prefixes = sorted({h[0] for h in headings if h[:1] in "LR" and h[1:2] in "EC"}) or [""]
    per_engine = {}
    for prefix in prefixes:
        def columns(name, pattern=None):
            return [i for i, h in enumerate(headings)
                    if (re.fullmatch(prefix + pattern, h) if pattern else h == prefix + name)]
        figures = {}
        beyond = dict.fromkeys(LIMIT_CODES, 0)

        def peak(name, indices, pick, sign=1):
            values = [sign * v for row in rows for i in indices
                      for v in [number(row[i])] if v is not None]
            values = [v for v in values if pick is not max or sign == 1 or v > 0]
            figures[name] = pick(values) if values else None

        for c in range(1, 10):
            peak("cht%d_max" % c, columns("C%d" % c), max)
            peak("egt%d_max" % c, columns("E%d" % c), max)
        peak("cht_max", columns(None, r"C\d"), max)
        peak("egt_max", columns(None, r"E\d"), max)
        peak("oil_min", columns("OIL"), min)
        peak("oil_max", columns("OIL"), max)
        peak("oil_pressure_min", columns("OILP"), min)
        peak("egt_spread_max", columns("DIF"), max)
        if figures["egt_max"] is None:
            figures["egt_spread_max"] = None
        peak("cht_cooling_max", columns("CLD"), max, -1)
        peak("fuel_used", columns("USD"), max)
        for row in rows:
            def values(indices):
                return [v for i in indices for v in [number(row[i])] if v is not None]
            beyond["Chi"] += any(v > limits["Chi"] for v in values(columns(None, r"C\d")))
            beyond["Thi"] += any(v > limits["Thi"] for v in values(columns(None, r"T\d")))
            beyond["Ohi"] += any(v > limits["Ohi"] for v in values(columns("OIL")))
            beyond["Olo"] += any(v < limits["Olo"] for v in values(columns("OIL")))
            beyond["DIF"] += any(v > limits["DIF"] for v in values(columns("DIF")))
            beyond["CLD"] += any(-v > limits["CLD"] for v in values(columns("CLD")))
        bat = headings.index("BAT")
        volts = [v for row in rows for v in [number(row[bat])] if v is not None]
        figures["volts_min"], figures["volts_max"] = min(volts), max(volts)
        beyond["Vhi"] = sum(v * 10 > limits["Vhi"] for v in volts)
        beyond["Vlo"] = sum(v * 10 < limits["Vlo"] for v in volts)
        for code in LIMIT_CODES:
            figures["samples_beyond_" + code] = beyond[code]
        figures["samples"] = len(rows)
        per_engine[{"": "", "L": "left", "R": "right"}[prefix]] = figures
    return per_engine


class TableAgainstCsvFiles(unittest.TestCase):
    def test_every_cell_matches_a_computation_from_the_csv_files(self):
        folder = tempfile.mkdtemp(prefix="tarvex-report-table-")
        self.addCleanup(shutil.rmtree, folder)
        files = []
        for name, options in (("R030401.DAT", ["--exceedances", "--flights", "10",
                                               "--aircraft", "N4711K"]),
                              ("R030402.DAT", ["--twin", "--exceedances", "--flights", "6",
                                               "--aircraft", "N2215K"])):
            subprocess.run([SAMPLE, *options, "--bytes-per-flight", "9000", "--seed", "11",
                            "--output", os.path.join(folder, name)], check=True)
            files.append(name)
        # a re-download of the first aircraft's file, and the second file named twice
        shutil.copy(os.path.join(folder, "R030401.DAT"), os.path.join(folder, "R030401A.DAT"))
        files.append("R030401A.DAT")
        files.append("./R030402.DAT")
        result = subprocess.run([REPORT, "--quiet", "--output", "t.html", "--table", "t.csv",
                                 *files], cwd=folder, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        again = subprocess.run([REPORT, "--quiet", "--output", "u.html", "--table", "t.csv",
                                files[0]], cwd=folder, capture_output=True, text=True)
        self.assertEqual(again.returncode, 2, "an existing table is never replaced")
        self.assertFalse(os.path.exists(os.path.join(folder, "u.html")))
        with open(os.path.join(folder, "t.csv"), newline="") as f:
            raw = f.read()
        self.assertTrue(raw.endswith("\r\n") and "\n" not in raw.replace("\r\n", ""))
        table = list(csv.DictReader(raw.splitlines()))
        checked = 0
        crossed = set()
        per_aircraft = {}  # aircraft: {flight number: hours}, from the CSV files
        for name in files[:3]:
            out = os.path.join(folder, name + ".csv")
            os.mkdir(out)
            subprocess.run([CONVERT, "--quiet", "--output-dir", out, os.path.join(folder, name)],
                           check=True)
            with open(os.path.join(folder, name), "rb") as f:
                data = f.read()
            limits = alarm_limits(data)
            aircraft = data[data.index(b"$U,") + 3:data.index(b"*", data.index(b"$U,"))]
            flights = per_aircraft.setdefault(aircraft.decode().strip(), {})
            rows = [r for r in table if r["file"] == name]
            for csv_name in sorted(os.listdir(out)):
                number_ = int(csv_name[1:6])
                expected = csv_figures(os.path.join(out, csv_name), limits)
                samples = next(iter(expected.values()))["samples"]
                flights[number_] = (samples - 1) * 6 / 3600
                for engine, figures in expected.items():
                    row = [r for r in rows if int(r["flight"]) == number_ and r["engine"] == engine]
                    self.assertEqual(len(row), 1, (name, number_, engine))
                    for key, want in figures.items():
                        got = row[0][key]
                        if engine == "right" and key.startswith(("volts", "samples_beyond_V")):
                            # the aircraft's voltage is on the first engine's row only
                            self.assertIn(got, ("", "0"), (name, number_, key))
                            continue
                        where = (name, number_, engine, key)
                        if want is None:
                            self.assertEqual(got, "", where)
                        else:
                            self.assertAlmostEqual(float(got), want, 6, where)
                        checked += 1
                        if key.startswith("samples_beyond_") and want:
                            crossed.add(key)
        self.assertGreater(checked, 500)
        # per aircraft, the flights counted once and their engine time, against the CSV files
        self.assertEqual(set(per_aircraft), {"N4711K", "N2215K"})
        for aircraft, flights in per_aircraft.items():
            counted = [r for r in table if r["aircraft"] == aircraft and r["copy_used_from"] == ""
                       and r["engine"] in ("", "left")]
            self.assertEqual(sorted(int(r["flight"]) for r in counted), sorted(flights), aircraft)
            self.assertAlmostEqual(sum(float(r["hours"]) for r in counted),
                                   sum(flights.values()), 2, aircraft)
        copies = [r for r in table if r["file"] == "R030401A.DAT"]
        self.assertTrue(copies and all(r["copy_used_from"] == "R030401.DAT" for r in copies))
        self.assertEqual(sum(1 for r in table if r["file"] == "R030402.DAT"), 12,
                         "a file named twice is read once")
        # the generated flights cross the limits the table must count
        self.assertTrue({"samples_beyond_Chi", "samples_beyond_Ohi",
                         "samples_beyond_CLD"} <= crossed, crossed)


if __name__ == "__main__":
    REPORT, SAMPLE, CONVERT = (os.path.abspath(p) for p in sys.argv[1:4])
    del sys.argv[1:4]
    unittest.main()
