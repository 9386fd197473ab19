"""Makes the golden data files once; they are checked in and not made again by the tests.

Usage: make_inputs.py TARVEX_SAMPLE OUTPUT_DIR

single.DAT and twin.DAT are generated as they are. damaged.DAT is a generated single-engine
file of three flights with four faults put in by hand: a wrong check digit on the "U" line, a
changed byte in the first flight's header, a changed value byte in a record of the second
flight, and the file cut off inside the third flight.
"""

import os
import subprocess
import sys


def generate(sample, path, *options):
    subprocess.run([sample, *options, "--force", "--output", path], check=True)
    with open(path, "rb") as f:
        return bytearray(f.read())


def flight_offsets(data):
    """Offsets and lengths of the flight blocks, from the "D" lines and the "L" line."""
    lengths = []
    pos = 0
    while True:
        end = data.index(b"\n", pos) + 1
        line = data[pos:end]
        if line.startswith(b"$D,"):
            lengths.append(2 * int(line.split(b",")[2].split(b"*")[0]))
        pos = end
        if line.startswith(b"$L"):
            break
    offsets = []
    for length in lengths:
        offsets.append((pos, length))
        pos += length
    return offsets


def main():
    sample, out = sys.argv[1], sys.argv[2]
    generate(sample, os.path.join(out, "single.DAT"), "--flights", "2", "--bytes-per-flight",
             "800", "--seed", "3")
    generate(sample, os.path.join(out, "twin.DAT"), "--twin", "--flights", "2",
             "--bytes-per-flight", "800", "--seed", "4", "--first-flight", "40")
    data = generate(sample, os.path.join(out, "damaged.DAT"), "--flights", "3",
                    "--bytes-per-flight", "600", "--seed", "5", "--first-flight", "7")
    u = data.index(b"$U,")
    star = data.index(b"*", u)
    data[star + 2] = ord("0") if data[star + 2] != ord("0") else ord("1")
    flights = flight_offsets(data)
    first, _ = flights[0]
    data[first + 11] ^= 0x04  # the start date's low byte
    second, length = flights[1]
    data[second + length // 2] ^= 0x10  # a byte inside one of the records
    third, length = flights[2]
    del data[third + length // 2:]
    with open(os.path.join(out, "damaged.DAT"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
