"""Engine monitor data files for analysis: tarvex.read("R030315.DAT") gives a data file with
its flights, each with a pandas frame of its samples; tarvex.read_folder("logs/") gives one
tidy frame of every flight, as `tarvex-convert --tidy` writes it."""

import datetime
import glob
import os

import numpy as np
import pandas as pd

from tarvex._tarvex import DataFileError, counted_once, read_data_file

__all__ = ["DataFileError", "DataFile", "Flight", "read", "read_folder"]

_ALARM_NAMES = ("Vhi", "Vlo", "DIF", "Chi", "CLD", "Thi", "Ohi", "Olo")
_LEAD = ["aircraft", "data_file", "flight", "engine", "time"]


def _times(flight):
    """Each sample's time stamp: the start's date plus the seconds from its midnight."""
    if not flight["start_valid"]:
        return pd.DatetimeIndex(np.full(len(flight["seconds"]), np.datetime64("NaT", "ns")),
                                name="time")
    midnight = np.datetime64(datetime.date(*flight["date"]), "ns")
    return pd.DatetimeIndex(midnight + flight["seconds"].astype("timedelta64[s]"), name="time")


def _mark(values):
    """MARK as booleans; a mark not available makes it the nullable kind."""
    missing = np.isnan(values)
    if not missing.any():
        return values != 0
    return pd.arrays.BooleanArray(np.nan_to_num(values) != 0, missing)


def _flight_frame(raw):
    """The numbers as one block over the decoder's rows (no copy where MARK is the last
    channel, as it is for every monitor), MARK then added as booleans in its place."""
    headings, marks, values = raw["headings"], raw["marks"], raw["values"]
    numbers = [i for i, m in enumerate(marks) if not m]
    block = values[:, :len(numbers)] if numbers == list(range(len(numbers))) else values[:, numbers]
    frame = pd.DataFrame(block, index=_times(raw), columns=[headings[i] for i in numbers],
                         copy=False)
    for i, m in enumerate(marks):
        if m:
            frame.insert(i, headings[i], _mark(values[:, i]))
    return frame


class Flight:
    """One flight of a data file. `frame` has a float column per channel (NaN where the
    monitor had no value) and MARK as booleans, indexed by each sample's time."""

    def __init__(self, raw, data_file):
        self._raw = raw
        self.data_file = data_file
        self.index = raw["index"]
        self.number = raw["number"]
        self.header_passed = raw["header_passed"]
        self.start = (datetime.datetime(*raw["date"], *raw["clock"]) if raw["start_valid"]
                      else None)
        self.units = {"engine": raw["engine_unit"], "oat": raw["oat_unit"],
                      "fuel": data_file.fuel_unit.split()[-1] if data_file.fuel_unit else ""}
        self.bad_records = raw["bad_records"]
        self.cut_short = raw["cut_short"]
        self.damaged = not raw["header_passed"] or raw["bad_records"] > 0
        self.sound = raw["sound"]
        why = [raw["why"]] if raw["why"] else []
        if raw["bad_records"]:
            count = raw["bad_records"]
            why.insert(0, f"{count} record{'' if count == 1 else 's'} failed {'its' if count == 1 else 'their'} check")
        self.why = "; ".join(why)
        self._frame = None

    @property
    def frame(self):
        if self._frame is None:
            self._frame = _flight_frame(self._raw)
        return self._frame

    def __repr__(self):
        state = "sound" if self.sound else (self.why or "damaged")
        return f"<Flight #{self.number} {self.start} {len(self._raw['seconds'])} samples, {state}>"


class DataFile:
    """A data file: the aircraft, the monitor, its alarm limits, how many header lines failed
    their check, and its flights: those the converter writes a CSV file for (a flight whose header
    failed its check is in flights_left_out instead)."""

    def __init__(self, path):
        raw = read_data_file(os.fspath(path))
        self.path = os.fspath(path)
        self.name = os.path.basename(self.path)
        self.aircraft = raw["aircraft"]
        self.monitor_model = raw["monitor_model"]
        self.monitor_version = raw["monitor_version"]
        self.twin = raw["twin"]
        self.alarm_limits = dict(zip(_ALARM_NAMES, raw["alarm_limits"]))
        self.fuel_unit = raw["fuel_unit"].strip()
        self.bad_header_lines = raw["bad_header_lines"]
        self.header_complete = raw["header_complete"]
        self.incomplete = raw["incomplete"]
        self.flights = [Flight(f, self) for f in raw["flights"] if f["header_passed"]]
        # (place in the flight directory, why): flights without samples, as without CSV files.
        self.flights_left_out = [(f["index"], f["why"]) for f in raw["flights"]
                                 if not f["header_passed"]]

    def __repr__(self):
        return f"<DataFile {self.name} {self.aircraft} {len(self.flights)} flights>"


def read(path):
    """Reads a data file; raises DataFileError (an OSError) with the converter's words when
    the file cannot be opened or read or is not a data file."""
    return DataFile(path)


def _paths(where):
    if os.path.isdir(where):
        names = [n for n in os.listdir(where) if n.upper().endswith(".DAT")]
        return [os.path.join(where, n) for n in sorted(names)]
    found = sorted(glob.glob(os.fspath(where)))
    if not found:
        raise DataFileError(f"{where}: cannot be opened")
    return found


def _engine_columns(flight, engine, twin):
    """The flight's columns for one engine's rows, under their names without L or R."""
    out = {}
    for name, values in flight.frame.items():
        own = name[0] if twin and len(name) > 1 and name[0] in "LR" else ""
        if own and own != engine:
            continue
        out[name[1:] if own else name] = (values.astype(float).to_numpy() if name == "MARK"
                                          else values.to_numpy())
    return out


def read_folder(where):
    """Every flight of the data files of a folder (or of a glob pattern) as one frame: the
    columns aircraft, data_file, flight, engine, time, then one float column per channel of
    any flight (NaN where a flight has none), a row per sample and per engine of a twin. A
    flight found in several files or twice in one is there once, by the report's rule: the
    copy whose records all passed and that was not cut short, else the one with more samples,
    then more bytes, then the one of the data file first by name."""
    files = [read(p) for p in _paths(where)]
    flights = [(d, f) for d in files for f in d.flights]
    copies = [(d.aircraft, f.number, f._raw["date"], f._raw["clock"], f.sound,
               len(f._raw["seconds"]), f._raw["bytes"], d.name) for d, f in flights]
    channels = []
    for d, f in flights:
        for name in f._raw["headings"]:
            own = d.twin and len(name) > 1 and name[0] in "LR"
            name = name[1:] if own else name
            if name not in channels:
                channels.append(name)
    kept = sorted(counted_once(copies))
    pieces = []
    for d, f in (flights[i] for i in kept):
        for engine in ("L", "R") if d.twin else ("",):
            piece = pd.DataFrame(_engine_columns(f, engine, d.twin), copy=False)
            piece.insert(0, "time", f.frame.index.to_numpy())
            piece.insert(0, "engine", engine)
            piece.insert(0, "flight", f.number)
            piece.insert(0, "data_file", d.name)
            piece.insert(0, "aircraft", d.aircraft)
            pieces.append(piece)
    if not pieces:
        return pd.DataFrame(columns=_LEAD + channels)
    table = pd.concat(pieces, ignore_index=True)
    return table.reindex(columns=_LEAD + channels)
