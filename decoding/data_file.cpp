#include "decoding/data_file.h"

#include <algorithm>
#include <string_view>

namespace tarvex {

namespace {

// The bytes up to and including the next line feed, or to the end of the file.
std::string_view NextLine(std::span<const std::uint8_t> file, std::size_t& pos, bool& complete) {
    const auto* begin = reinterpret_cast<const char*>(file.data()) + pos;
    const std::string_view rest(begin, file.size() - pos);
    const std::size_t end = rest.find('\n');
    complete = end != std::string_view::npos;
    const std::string_view line = rest.substr(0, complete ? end + 1 : rest.size());
    pos += line.size();
    return line;
}

}  // namespace

bool LooksLikeDataFile(std::span<const std::uint8_t> firstBytes) {
    const std::span<const std::uint8_t> probe =
        firstBytes.first(std::min(firstBytes.size(), kDataFileProbeBytes));
    std::size_t pos = 0;
    while (pos < probe.size()) {
        bool complete = false;
        if (CheckHeaderLine(NextLine(probe, pos, complete)).xorChecksum == 0) return true;
    }
    return false;
}

DataFileLayout ReadDataFileLayout(std::span<const std::uint8_t> file, HeaderValues startFrom) {
    DataFileLayout layout;
    layout.values = std::move(startFrom);
    layout.values.StartDataFile();
    std::size_t pos = 0;
    for (;;) {
        bool complete = false;
        const std::string_view text = NextLine(file, pos, complete);
        if (text.empty()) break;
        const HeaderLine line = TakeHeaderLine(text, layout.values);
        if (line.xorChecksum != 0) ++layout.badHeaderLines;
        if (line.recordLetter == "L") {
            layout.headerComplete = true;
            break;
        }
        if (!complete) break;
    }
    if (!layout.headerComplete) {
        layout.dataFileIncomplete = true;
        return layout;
    }
    for (int i = 0; i < layout.values.flightCount; ++i) {
        const std::uint32_t length = layout.values.dirFlightLength[static_cast<std::size_t>(i)];
        const std::size_t start = std::min(pos, file.size());
        const std::size_t held = std::min<std::size_t>(length, kFlightBytesHeld);
        const std::size_t loaded = std::min(held, file.size() - start);
        if (pos + length > file.size()) layout.dataFileIncomplete = true;
        layout.flights.push_back({length, file.subspan(start, loaded)});
        pos += length;
    }
    return layout;
}

FlightEnd WriteFlightCsv(FlightDecoder& decoder, const CsvHeaderFields& fields, ByteSink& csv,
                         FlightObserver& observer) {
    const std::int64_t durationPos =
        WriteCsvHeader(csv, fields, decoder.Header(), decoder.Columns());
    const FlightEnd end = decoder.DecodeRecords(&csv, observer);
    FinishCsvFile(csv, durationPos, decoder.SampleCount());
    return end;
}

FlightResult DecodeFlightToCsv(FlightDecoder& decoder, const HeaderValues& values,
                               const CsvHeaderFields& fields, ByteSink& csv,
                               FlightObserver& observer) {
    FlightResult result;
    result.headerRead = decoder.ReadHeader();
    if (!result.headerRead) {
        result.end = FlightEnd::CutShort;
        return result;
    }
    result.headerPassed = decoder.Header().xorChecksum == 0;
    if (!result.headerPassed) return result;
    decoder.SelectColumns(values.Table(), values.fuelFlowFormat);
    result.end = WriteFlightCsv(decoder, fields, csv, observer);
    result.sampleCount = decoder.SampleCount();
    return result;
}

}  // namespace tarvex
