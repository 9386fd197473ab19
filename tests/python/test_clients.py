"""The tidy file as the analysis tools read it: every channel numeric, with the values the
module gives, where an empty field is a missing value."""

import io
import os
import shutil
import subprocess

import numpy as np
import pandas as pd
import pytest

from conftest import CONVERT

# The README's sqlite recipe: the table imported as text, then a table of numbers made from it
# with an empty field as NULL.
SQLITE_TYPED = (
    "SELECT 'CREATE TABLE samples AS SELECT ' || group_concat(CASE WHEN cid < 5 "
    "THEN '\"' || name || '\"' ELSE 'CAST(NULLIF(\"' || name || '\", '''') AS REAL) AS \"' || "
    "name || '\"' END, ', ') || ' FROM raw; DROP TABLE raw;' FROM pragma_table_info('raw');")


@pytest.fixture(scope="module")
def tidy(data_files, tmp_path_factory):
    folder = tmp_path_factory.mktemp("tidy")
    point, comma = folder / "all.csv", folder / "all-de.csv"
    subprocess.run([CONVERT, "--tidy", str(point), *data_files], capture_output=True)
    subprocess.run([CONVERT, "--tidy", str(comma), "--decimal-comma", "--crlf", *data_files],
                   capture_output=True)
    return point, comma


def test_pandas_reads_numbers_in_either_notation(tidy):
    point, comma = tidy
    a = pd.read_csv(point)
    b = pd.read_csv(comma, sep=";", decimal=",")
    channels = a.columns[5:]
    assert all(np.issubdtype(a[c].dtype, np.number) for c in channels)
    pd.testing.assert_frame_equal(a, b)
    assert a["BAT"].max() < 100 and a["BAT"].round(1).equals(a["BAT"])  # tenths, not text


def channel_stats(path):
    frame = pd.read_csv(path)
    return {c: (frame[c].max(), frame[c].mean(), frame[c].count()) for c in ("E2", "BAT", "MAP")}


@pytest.mark.skipif(shutil.which("sqlite3") is None, reason="no sqlite3")
def test_sqlite_gets_numbers_and_nulls(tidy, tmp_path):
    point = tidy[0]
    db = str(tmp_path / "flights.db")
    subprocess.run(["sqlite3", db, f".import --csv {point} raw"], check=True)
    typed = subprocess.run(["sqlite3", db, SQLITE_TYPED], check=True, capture_output=True,
                           text=True).stdout
    subprocess.run(["sqlite3", db], input=typed, check=True, text=True)
    for column, (most, mean, count) in channel_stats(point).items():
        out = subprocess.run(["sqlite3", db, f'SELECT max({column}), avg({column}), '
                              f'count({column}), typeof(max({column})) FROM samples'],
                             check=True, capture_output=True, text=True).stdout.strip()
        got_max, got_avg, got_count, kind = out.split("|")
        assert (float(got_max), int(got_count), kind) == (most, count, "real"), column
        assert float(got_avg) == pytest.approx(mean), column


@pytest.mark.skipif(shutil.which("csvstat") is None, reason="no csvkit")
def test_csvkit_sees_number_columns(tidy):
    point = tidy[0]
    stats = channel_stats(point)
    out = subprocess.run(["csvstat", "--csv", "-c", ",".join(stats), str(point)], check=True,
                         capture_output=True, text=True).stdout
    seen = pd.read_csv(io.StringIO(out)).set_index("column_name")
    for column, (most, _, count) in stats.items():
        assert seen.loc[column, "type"] == "Number", column
        assert float(seen.loc[column, "max"]) == most, column
        assert seen.loc[column, "nulls"] == (len(pd.read_csv(point)) - count > 0), column
