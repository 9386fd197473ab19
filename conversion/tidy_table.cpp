/*
 * Writes the flights of many data files into one delimited table, in two passes over the files.
 * The first pass surveys each file, gathering the union of channel names and one entry per flight
 * with a good header; the second reads each file again and writes rows only for the copies chosen
 * to count. Two passes are needed because the heading must name every channel before the first
 * row. All Survey calls therefore come before WriteHeading, and the index given to WriteRows is
 * the file's place in the order of those calls. WriteTidyFile keeps that order and deletes the
 * table if it cannot be finished.
 */
#include "conversion/tidy_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <string_view>

#include "platform/failure_codes.h"
#include "platform/utf8_path.h"

namespace tarvex {

namespace {

// WriteFlight writes its leading fields in this same order; a change to one needs the same change
// to the other.
constexpr std::string_view kLeadHeadings[kTidyLeadColumns] = {"aircraft", "data_file", "flight",
                                                              "engine", "time"};

// A text field, quoted only when it holds the separator, a quote or a line end.
void PutText(ByteSink& sink, std::string_view text, char separator) {
    if (text.empty()) return;  // a sink with no buffer yet has no room to point at
    if (text.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string_view::npos) {
        sink.Write(text);
        return;
    }
    std::string quoted = "\"";
    for (char c : text) {
        // A quote inside the field is doubled, so a"b is written as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    sink.Write(quoted + '"');
}

// The shortest text that reads back as the same number, never with an exponent.
void PutNumber(ByteSink& sink, double value, bool decimalComma) {
    // Nothing is written for a missing value, which leaves an empty cell between its separators.
    if (std::isnan(value)) return;
    constexpr std::size_t kRoom = 32;
    char* p = sink.Room(kRoom);
    // to_chars ignores the locale and writes a point, so a decimal comma is put in afterwards. The
    // separator is then a semicolon, and the number needs no quotes.
    char* end = std::to_chars(p, p + kRoom, value, std::chars_format::fixed).ptr;
    if (decimalComma) std::replace(p, end, '.', ',');
    sink.Commit(end);
}

}  // namespace

// Gives L or R for a channel of one engine of a twin, and 0 for a shared channel or a
// single-engine aircraft. Callers cut that letter off to get the column name, so "LEGT" and "REGT"
// share the column "EGT"; a heading of one letter counts as shared, since cutting it would leave
// no name.
char EngineOfHeading(const std::string& heading, bool twinEngine) {
    if (!twinEngine || heading.size() < 2) return 0;
    return heading[0] == 'L' || heading[0] == 'R' ? heading[0] : 0;
}

// Columns keep the order in which the surveys first meet their names, so the order of the data
// files shapes the table.
void TidyTable::AddChannel(const std::string& name) {
    if (std::find(channels_.begin(), channels_.end(), name) == channels_.end()) {
        channels_.push_back(name);
    }
}

TidySurvey TidyTable::Survey(const std::string& dataFileName, std::span<const std::uint8_t> file) {
    const DataFileLayout layout = ReadDataFileLayout(file);
    TidySurvey found;
    found.incomplete = layout.dataFileIncomplete;
    const Source source{TextFromPath(PathFromText(dataFileName).filename()),
                        layout.values.aircraftId, layout.values.useSecondChannelTable != 0};
    for (std::size_t i = 0; i < layout.flights.size(); ++i) {
        const FlightValues flight =
            DecodeFlightValues(layout.values, layout.flights[i], i, KeepSamples::CountOnly);
        if (!flight.headerPassed) {
            // A flight with a bad header enters neither copies_ nor places_, so it can get no
            // rows. The index i still moves on, which keeps the later flights' positions right for
            // the second pass.
            ++found.badHeaders;
            continue;
        }
        // A damaged flight is counted as such but still entered, marked unsound, and can get rows
        // if its copy is chosen.
        if (!flight.Sound()) ++found.damaged;
        for (const ChannelValues& channel : flight.channels) {
            const bool own = EngineOfHeading(channel.heading, source.twin) != 0;
            AddChannel(own ? channel.heading.substr(1) : channel.heading);
        }
        copies_.push_back({IdentityOf(source.aircraft, flight.header), flight.Sound(),
                           flight.SampleCount(), layout.flights[i].loaded.size(), source.name});
        // copies_ and places_ grow together, so one index serves both. The source is added only
        // after the loop, so sources_.size() is already this file's index here.
        places_.push_back({sources_.size(), i});
    }
    sources_.push_back(source);
    return found;
}

// Holds one flag per entry of copies_, 1 for a copy that counts. The flags are worked out again
// when a survey has added copies, since a later file may hold another copy of an earlier flight.
const std::vector<std::uint8_t>& TidyTable::Counted() {
    if (counted_.size() != copies_.size()) {
        counted_.assign(copies_.size(), 0);
        for (std::size_t i : CopiesCountedOnce(copies_)) counted_[i] = 1;
    }
    return counted_;
}

std::size_t TidyTable::FlightsCounted() {
    const std::vector<std::uint8_t>& counted = Counted();
    return static_cast<std::size_t>(std::count(counted.begin(), counted.end(), 1));
}

void TidyTable::WriteHeading(ByteSink& sink) {
    const char separator = options_.decimalComma ? ';' : ',';
    const std::string sep(1, separator);
    sink.Write(kLeadHeadings[0]);
    for (std::size_t i = 1; i < kTidyLeadColumns; ++i) {
        sink.Write(sep);
        sink.Write(kLeadHeadings[i]);
    }
    for (const std::string& channel : channels_) {
        sink.Write(sep);
        PutText(sink, channel, separator);
    }
    sink.Write(options_.crlf ? "\r\n" : "\n");
}

// The bytes must be those that were surveyed under fileIndex, because the stored flight positions
// are used as indexes into the layout read again here.
void TidyTable::WriteRows(std::size_t fileIndex, std::span<const std::uint8_t> file,
                          ByteSink& sink) {
    const std::vector<std::uint8_t>& counted = Counted();
    const DataFileLayout layout = ReadDataFileLayout(file);
    // Surveys append places file by file, so places_ is sorted by file and the binary search finds
    // this file's first flight.
    const auto first = std::lower_bound(places_.begin(), places_.end(), fileIndex,
                                        [](const Place& p, std::size_t f) { return p.file < f; });
    for (auto at = first; at != places_.end() && at->file == fileIndex; ++at) {
        // The position in places_ is also the position in copies_, and so the one of its flag.
        if (counted[static_cast<std::size_t>(at - places_.begin())] == 0) continue;
        const FlightValues flight =
            DecodeFlightValues(layout.values, layout.flights[at->flight], at->flight);
        WriteFlight(sources_[fileIndex], flight, sink);
    }
}

// One row per sample, or for a twin one per engine and sample (the left engine's first).
void TidyTable::WriteFlight(const Source& source, const FlightValues& flight, ByteSink& sink) {
    const char separator = options_.decimalComma ? ';' : ',';
    const std::string_view lineEnd = options_.crlf ? "\r\n" : "\n";
    FlightDate date;
    const bool dated = FlightStartDate(flight.header, date);
    // The 0 stands for the only engine of a single: it gives one pass and an empty engine field.
    const std::vector<char> engines =
        source.twin ? std::vector<char>{'L', 'R'} : std::vector<char>{0};
    for (char engine : engines) {
        // For each table column, the flight's channel that fills it (none: left empty).
        std::vector<std::ptrdiff_t> fill(channels_.size(), -1);
        for (std::size_t c = 0; c < flight.channels.size(); ++c) {
            const ChannelValues& channel = flight.channels[c];
            const char own = EngineOfHeading(channel.heading, source.twin);
            // The other engine's channels are skipped, while shared ones go into the rows of both.
            // In a twin's R rows the column "EGT" is filled from "REGT", never from "LEGT".
            if (own != 0 && own != engine) continue;
            const std::string name = own != 0 ? channel.heading.substr(1) : channel.heading;
            // The name is found because Survey added it under the same cutting rule; the two
            // places must stay alike, or the index would fall past the end of fill.
            const auto column = std::find(channels_.begin(), channels_.end(), name);
            fill[static_cast<std::size_t>(column - channels_.begin())] =
                static_cast<std::ptrdiff_t>(c);
        }
        const std::string sep(1, separator);
        const std::string number = std::to_string(flight.header.flightNumber);
        for (std::size_t s = 0; s < flight.SampleCount(); ++s) {
            PutText(sink, source.aircraft, separator);
            sink.Write(sep);
            PutText(sink, source.name, separator);
            sink.Write(sep);
            sink.Write(number);
            sink.Write(sep);
            if (engine != 0) sink.Write(std::string(1, engine));
            sink.Write(sep);
            // Without a valid start date the time stays empty, but the sample keeps its row and
            // its values.
            if (dated) sink.Write(IsoDateTime(date, flight.seconds[s]));
            for (const std::ptrdiff_t channel : fill) {
                sink.Write(sep);
                if (channel >= 0) {
                    PutNumber(sink, flight.Value(s, static_cast<std::size_t>(channel)),
                              options_.decimalComma);
                }
            }
            sink.Write(lineEnd);
            // Counts table rows, not samples: 100 samples of a twin add 200.
            ++rows_;
        }
    }
}

namespace {

// The whole file, or a failure code.
Failure ReadWhole(FileSystem& files, const std::string& name, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (const Failure code = files.OpenForReading(Channel::Data, name); code != failure::kNone) {
        return code;
    }
    constexpr std::size_t kBlock = 1 << 20;
    Failure code = failure::kNone;
    for (;;) {
        const std::size_t had = bytes.size();
        // Each round makes room for a full block and then trims to what arrived. A short read does
        // not end the loop; only a read of no bytes or a failure does.
        bytes.resize(had + kBlock);
        std::size_t got = 0;
        code = files.Read(Channel::Data, bytes.data() + had, kBlock, got);
        bytes.resize(had + got);
        if (code != failure::kNone || got == 0) break;
    }
    // The channel is closed after a failed read too, as the next file is opened on it. The read's
    // failure is reported ahead of the one from closing.
    const Failure closed = files.Close(Channel::Data);
    return code != failure::kNone ? code : closed;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Said of a data file whose flights are not all whole.
std::string FaultsOf(const TidySurvey& found) {
    std::string text;
    auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (found.damaged > 0)
        add(Plural(found.damaged, "flight", "flights") + " damaged or cut short");
    if (found.badHeaders > 0) {
        add((found.badHeaders == 1 ? std::string("1 flight header failed its check")
                                   : Plural(found.badHeaders, "flight header", "flight headers") +
                                         " failed their check") +
            " (left out)");
    }
    if (found.incomplete) add("the file is incomplete");
    return text;
}

}  // namespace

TidyRun WriteTidyFile(FileSystem& files, const std::vector<std::string>& dataFiles,
                      const std::string& tableName, TidyOptions options,
                      const TidyComplaint& complain, const std::function<void()>& betweenFiles) {
    TidyRun run;
    TidyTable table(options);
    std::vector<std::string> surveyed;
    std::vector<std::uint8_t> bytes;
    for (const std::string& name : dataFiles) {
        betweenFiles();
        // A file that cannot be read, or is no data file, marks the run as failed but does not end
        // it: the others still go into the table.
        if (const Failure code = ReadWhole(files, name, bytes); code != failure::kNone) {
            complain(name, "cannot be read: " + std::string(FileFailureReason(code)));
            run.failed = true;
            continue;
        }
        // The min keeps the probe within a file shorter than the probe length, an empty one
        // included.
        if (!LooksLikeDataFile(
                std::span(bytes).first(std::min(bytes.size(), kDataFileProbeBytes)))) {
            complain(name, "not a data file");
            run.failed = true;
            continue;
        }
        if (const std::string faults = FaultsOf(table.Survey(name, bytes)); !faults.empty()) {
            complain(name, faults);
            run.dataFaults = true;
        }
        // Added only for files that were surveyed, so that an index in this list matches the
        // table's own file index even when files before it were skipped.
        surveyed.push_back(name);
    }
    // Created only after the whole survey. If no file passed it, the table is still made, with a
    // heading of the lead columns alone.
    if (const Failure code = files.CreateNew(Channel::Csv, tableName); code != failure::kNone) {
        complain(tableName, code == failure::kFileExists
                                ? std::string("exists already: it is not overwritten")
                                : "cannot be created: " + std::string(FileFailureReason(code)));
        run.failed = true;
        return run;
    }
    StringSink sink;
    bool written = true;
    // Once a write fails, written stays false and later calls write nothing. Clearing the sink
    // each time keeps no more than one file's rows in memory, plus the heading at the first.
    auto flush = [&] {
        written = written && files.Write(Channel::Csv, sink.Bytes()) == failure::kNone;
        sink.Clear();
    };
    try {
        table.WriteHeading(sink);
        for (std::size_t i = 0; i < surveyed.size() && written; ++i) {
            betweenFiles();
            // The file was readable in the first pass, so its channels are in the heading and its
            // flights may have been chosen over other copies. The table would lack them, and is
            // given up as a whole.
            if (ReadWhole(files, surveyed[i], bytes) != failure::kNone) {
                complain(surveyed[i], "cannot be read again");
                written = false;
                break;
            }
            table.WriteRows(i, bytes, sink);
            flush();
        }
        // With no data file the loop never flushes, and this call writes the heading.
        flush();
    } catch (...) {
        IgnoreFailure(files.Close(Channel::Csv), "the table is deleted next");
        IgnoreFailure(files.Delete(tableName), "the run is ending on an earlier failure");
        throw;
    }
    // A failure on closing counts like a failed write, so the table is deleted in that case too.
    if (files.Close(Channel::Csv) != failure::kNone) written = false;
    if (!written) {
        const bool removed = files.Delete(tableName) == failure::kNone;
        complain(tableName, removed ? "could not be written whole: it is removed"
                                    : "could not be written whole, nor removed");
        run.failed = true;
        return run;
    }
    // The counts are filled in only for a finished table; the early returns above leave them as
    // TidyRun starts them.
    run.dataFilesRead = surveyed.size();
    run.flightsFound = table.FlightsFound();
    run.flightsCounted = table.FlightsCounted();
    run.rows = table.RowsWritten();
    return run;
}

}  // namespace tarvex
