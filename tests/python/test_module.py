import math
import os
import subprocess

import numpy as np
import pandas as pd
import pytest

import tarvex
from conftest import CONVERT, generate, per_flight_csv


def cell_matches(text, value):
    if text == '"NA"':
        return value is pd.NA or (isinstance(value, float) and math.isnan(value))
    if text in ('"S"', '""'):
        return bool(value) == (text == '"S"')
    return float(text) == value


def test_every_value_is_the_csv_files_value(data_files, tmp_path):
    checked = 0
    for n, path in enumerate(data_files):
        csv = per_flight_csv(path, str(tmp_path / str(n)))
        data = tarvex.read(path)
        # The converter names a repeated number's files with the suffixes A, B, ... in order.
        names = sorted(csv, key=lambda k: (k[0], len(k[1]), k[1]))
        flights = sorted(data.flights, key=lambda f: (f.number, f.index))
        assert [k[0] for k in names] == [f.number for f in flights], path
        for key, flight in zip(names, flights):
            lines = csv[key]
            headings = [h.strip('"') for h in lines[6].split(",")]
            frame = flight.frame
            assert headings == ["TIME"] + list(frame.columns), (path, key)
            samples = lines[7:]
            assert len(samples) == len(frame), (path, key)
            for row, (stamp, values) in zip(samples, frame.iterrows()):
                cells = row.split(",")
                assert cells[0] == '"' + stamp.strftime("%H:%M:%S") + '"'
                for text, value, name in zip(cells[1:], values, headings[1:]):
                    assert cell_matches(text, value), (path, key, stamp, name, text, value)
                    checked += 1
            assert flight.frame["MARK"].dtype == bool
            assert all(frame[c].dtype == np.float64 for c in frame.columns if c != "MARK")
    assert checked > 100000


def test_flight_and_file_facts(data_files):
    sound = tarvex.read(data_files[0])
    assert (sound.aircraft, sound.monitor_model, sound.bad_header_lines) == ("N4471T", "700", 0)
    assert sound.alarm_limits["Chi"] == 415
    first = sound.flights[0]
    assert first.start.isoformat() == "2003-03-15T08:30:06"
    assert first.frame.index[0] == pd.Timestamp(first.start)
    assert (first.sound, first.damaged, first.cut_short, first.why) == (True, False, False, "")
    damaged = tarvex.read(data_files[2])
    assert damaged.flights_left_out == [(0, "the flight header failed its check")]
    assert [(f.damaged, f.cut_short) for f in damaged.flights] == [(True, False), (False, True)]
    assert damaged.incomplete


@pytest.mark.parametrize("content, words", [
    (b"TIME,E1\r\n1,2\r\n", "not a data file"),
    (b"", "not a data file"),
    (None, "cannot be opened"),
    ("folder", "is not a file: it is a directory"),
])
def test_refusals_are_exceptions_in_the_converters_words(tmp_path, content, words):
    path = tmp_path / "R010101.DAT"
    if content == "folder":
        path.mkdir()
    elif content is not None:
        path.write_bytes(content)
    with pytest.raises(tarvex.DataFileError) as raised:
        tarvex.read(str(path))
    assert str(raised.value) == f"{path}: {words}"
    assert isinstance(raised.value, OSError)
    converter = subprocess.run([CONVERT, str(path)], capture_output=True, text=True)
    assert words in converter.stderr


def test_read_folder_is_the_tidy_file(data_files, tmp_path):
    # The first file twice: its flights are counted once.
    files = data_files + [data_files[0]]
    for i, path in enumerate(files):
        os.symlink(path, tmp_path / f"R{i:02d}.DAT")
    table = tmp_path / "all.csv"
    subprocess.run([CONVERT, "--tidy", str(table), *sorted(str(p) for p in tmp_path.glob("*.DAT"))],
                   capture_output=True)
    written = pd.read_csv(table, parse_dates=["time"], keep_default_na=False, na_values=[""])
    frame = tarvex.read_folder(str(tmp_path))
    assert list(frame.columns) == list(written.columns)
    assert len(frame) == len(written)
    written["engine"] = written["engine"].fillna("")
    pd.testing.assert_frame_equal(frame, written, check_dtype=False)
    assert tarvex.read_folder(str(tmp_path / "R0[0-1].DAT")).shape[0] < len(frame)


def test_a_damaged_re_download_is_counted_by_the_copy_the_tidy_file_uses(tmp_path):
    # The re-download's first flight is damaged, its others are the same bytes as the older
    # file's: every flight's copy is the older file's, in either order the files are given.
    sound = generate(str(tmp_path), "R030315.DAT", "-n", "3", "-b", "3000")
    with open(sound, "rb") as f:
        data = bytearray(f.read())
    data[data.index(b"\n", data.index(b"\n$L") + 1) + 1 + 40] ^= 0x01
    (tmp_path / "R030316.DAT").write_bytes(bytes(data))
    expected = {1: {"R030315.DAT"}, 2: {"R030315.DAT"}, 3: {"R030315.DAT"}}
    frame = tarvex.read_folder(str(tmp_path))
    assert frame.groupby("flight")["data_file"].agg(set).to_dict() == expected
    for order in (["R030315.DAT", "R030316.DAT"], ["R030316.DAT", "R030315.DAT"]):
        table = tmp_path / f"{order[0]}.csv"
        subprocess.run([CONVERT, "--tidy", str(table), *(str(tmp_path / n) for n in order)],
                       capture_output=True)
        written = pd.read_csv(table)
        assert written.groupby("flight")["data_file"].agg(set).to_dict() == expected, order
