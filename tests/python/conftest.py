"""Data files for the module's tests: the checked-in golden ones and generated ones, sound and
damaged, single and twin, each with the per-flight CSV files the converter makes of it."""

import os
import re
import subprocess

import pytest

CONVERT = os.environ["TARVEX_CONVERT"]
SAMPLE = os.environ["TARVEX_SAMPLE"]
GOLDEN = os.path.abspath(os.environ["TARVEX_GOLDEN"])


def generate(folder, name, *options):
    path = os.path.join(folder, name)
    subprocess.run([SAMPLE, "--output", path, "--force", *options], check=True,
                   capture_output=True)
    return path


def damage(path, every):
    """Flips a byte every `every` bytes after the header lines: bad records and headers."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    start = data.index(b"\n", data.index(b"\n$L") + 1) + 1
    for i in range(start + 7, len(data) - 20, every):
        data[i] ^= 0x5A
    with open(path, "wb") as f:
        f.write(data)
    return path


@pytest.fixture(scope="session")
def data_files(tmp_path_factory):
    folder = str(tmp_path_factory.mktemp("data"))
    files = [os.path.join(GOLDEN, n) for n in ("single.DAT", "twin.DAT", "damaged.DAT")]
    files.append(generate(folder, "R1.DAT", "-n", "6", "-b", "20000", "--seed", "3"))
    files.append(generate(folder, "R2.DAT", "-n", "4", "-b", "12000", "--twin", "--seed", "4"))
    files.append(damage(generate(folder, "R3.DAT", "-n", "5", "-b", "9000", "--seed", "5"), 1777))
    files.append(damage(generate(folder, "R4.DAT", "-n", "3", "-b", "9000", "--twin"), 911))
    return files


def per_flight_csv(data_file, folder):
    """{(flight number, suffix): lines} of the CSV files the converter writes for data_file."""
    os.makedirs(folder)
    subprocess.run([CONVERT, "-q", "-o", folder, data_file], capture_output=True)
    out = {}
    for name in os.listdir(folder):
        m = re.fullmatch(r"F(\d{5})([A-Z]*)\.CSV", name)
        with open(os.path.join(folder, name), encoding="latin-1", newline="") as f:
            out[(int(m.group(1)), m.group(2))] = f.read().split("\r\n")[:-1]
    return out
