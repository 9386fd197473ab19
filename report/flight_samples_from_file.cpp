#include "report/flight_samples_from_file.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "decompress/flight_header.h"
#include "decompress/header_lines.h"
#include "platform/console_memory.h"
#include "platform/files_memory.h"
#include "platform/serial_fake.h"
#include "records/byte_reader.h"
#include "records/channel_table.h"
#include "records/record_decode.h"
#include "report/column_kinds.h"
#include "shell/error_handler.h"
#include "shell/program_state.h"

namespace tarvex::report {

namespace {

// The CSV writer's line limit: a flight ends after the record that passes it.
constexpr std::size_t kLineLimit = 65000;

// The decoder runs on a program state; nothing of its platform is used but the error
// handler's screen, which nobody sees here.
struct Decoder {
    MemoryConsole console;
    MemoryFileSystem files;
    FakeClock clock;
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
    ProgramState ps{platform};
    Decoder() { SetStartingValues(ps); }
};

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileUnreadable("cannot be opened");
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (in.bad()) throw DataFileUnreadable("cannot be read");
    return bytes;
}

// Header lines up to the "L" line; returns the offset of the first flight byte.
std::size_t ReadHeaderLines(ProgramState& ps, const std::vector<std::uint8_t>& bytes,
                            DataFileInfo& info) {
    std::size_t at = 0;
    ps.flightCount = 0;
    while (at < bytes.size()) {
        const auto end = std::find(bytes.begin() + static_cast<long>(at), bytes.end(), '\n');
        const std::size_t next = end == bytes.end() ? bytes.size() : (end - bytes.begin()) + 1;
        ps.lineText.assign(bytes.begin() + static_cast<long>(at),
                           bytes.begin() + static_cast<long>(next));
        at = next;
        CheckHeaderLine(ps);
        if (ps.xorChecksum != 0) ++info.badHeaderLines;
        SplitHeaderFields(ps);
        TakeHeaderValues(ps);
        if (ps.recordLetter == "L") return at;
    }
    info.headerIncomplete = true;
    return at;
}

void TakeFileInfo(const ProgramState& ps, DataFileInfo& info) {
    info.aircraftId = ps.aircraftId;
    info.monitorModel = ps.monitorModel;
    info.monitorVersion = ps.monitorVersion;
    info.twinEngine = NumericFieldValue(ps.monitorModel) == 760.0;
    info.downloadMonth = ps.downloadMonth;
    info.downloadDay = ps.downloadDay;
    info.downloadYear = ps.downloadYear;
    info.downloadHour = ps.downloadHour;
    info.downloadMinute = ps.downloadMinute;
    std::copy(ps.alarmLimits.begin(), ps.alarmLimits.end(), info.alarmLimits.begin());
    constexpr std::array<const char*, 4> kFuelUnits = {"GPH", "LPH", "PPH", "KPH"};
    info.fuelUnit = ps.fuelUnitCode < kFuelUnits.size() ? kFuelUnits[ps.fuelUnitCode] : "";
    info.flightsListed = ps.flightCount;
}

// Loads the flight's bytes into the byte reader's buffers as the de-compress run does.
void LoadFlight(ProgramState& ps, const std::vector<std::uint8_t>& bytes, std::size_t at,
                FlightDamage& damage) {
    const std::size_t held = std::min<std::size_t>(ps.flightLength, kFlightBytesHeld);
    const std::size_t available = at < bytes.size() ? std::min(held, bytes.size() - at) : 0;
    if (available < held) damage.bytesMissing = true;
    for (std::size_t b = 0; b < kFlightBufferCount; ++b) {
        const std::size_t base = std::min(b * kFlightBufferSize, available);
        const std::size_t size = std::min(kFlightBufferSize, available - base);
        const auto from = bytes.begin() + static_cast<long>(at + base);
        ps.flightBuffer[b].assign(from, from + static_cast<long>(size));
        ps.bufferLength[b] = static_cast<std::uint16_t>(size);
    }
    ps.bufferLength[kFlightBufferCount] = 0;
    StartByteReader(ps);
}

void SetUpColumns(const ProgramState& ps, FlightSamples& flight, std::vector<int>& source) {
    const bool fuelInTenths = ps.fuelFlowFormat == 0;
    for (int c = 1; c < kCsvColumns; ++c) {
        const CsvColumn& column = ps.columnTable[static_cast<std::size_t>(c)];
        if (column.inUse == 0 || !IsSampleColumn(column.kind)) continue;
        const std::string& quoted = column.heading;
        const std::string heading =
            quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
        flight.columns.push_back(
            DescribeColumn(heading, column.kind, ps.useSecondChannelTable != 0, fuelInTenths));
        source.push_back(c);
    }
}

struct SampleTaker {
    FlightSamples& flight;
    const std::vector<int>& source;
    std::vector<std::int32_t> raw = std::vector<std::int32_t>(source.size());
    std::vector<std::uint8_t> na = std::vector<std::uint8_t>(source.size());

    // Takes the current values `times` times; false once past the line limit.
    bool Take(const ProgramState& ps, int times) {
        for (std::size_t i = 0; i < source.size(); ++i) {
            const CsvColumn& column = ps.columnTable[static_cast<std::size_t>(source[i])];
            raw[i] = column.value;
            na[i] = column.notAvailable != 0 ? 1 : 0;
        }
        for (int t = 0; t < times; ++t) {
            flight.AddSample(raw.data(), na.data());
            if (flight.SampleCount() > kLineLimit) return false;
        }
        return true;
    }
};

std::uint8_t TakeCurrentByte(ProgramState& ps, int mode) {
    const std::uint8_t byte = *ps.bytePtr;
    TakeFlightByte(ps, mode);
    return byte;
}

// One record: false when its check byte failed (it is dropped).
bool ReadRecord(ProgramState& ps) {
    ps.xorChecksum = 0;
    ps.recordFlags = TakeCurrentByte(ps, kFlagByte);
    ps.recordFlagsCopy = TakeCurrentByte(ps, kFlagByte);
    ps.repeatCount = *ps.bytePtr;
    ReadRecordMaps(ps);
    for (int i = 0; i < ps.valueByteCount; ++i) {
        ps.valueBytes[static_cast<std::size_t>(i)] = TakeCurrentByte(ps, kValueByte);
    }
    TakeFlightByte(ps, kCheckByte);
    return ps.xorChecksum == 0;
}

void DecodeRecords(ProgramState& ps, FlightSamples& flight, const std::vector<int>& source) {
    SampleTaker taker{flight, source};
    bool withinLimit = true;
    do {
        if (!ReadRecord(ps)) {
            ++flight.damage.badRecords;
            continue;
        }
        if (ps.repeatCount != 0) withinLimit = taker.Take(ps, ps.repeatCount);
        DecodeRecord(ps);
        withinLimit = taker.Take(ps, 1) && withinLimit;
    } while (ps.endOfFlight == 0 && withinLimit);
    flight.damage.lineLimit = !withinLimit;
}

void StartFlight(ProgramState& ps, FlightSamples& flight) {
    const std::size_t f = ps.flightIndex;
    TakeFlightStart(ps);
    flight.number = ps.flightNumber[f];
    flight.month = ps.flightMonth[f];
    flight.day = ps.flightDay[f];
    flight.year = ps.flightYear[f];
    flight.start = {ps.flightHour[f], ps.flightMinute[f], ps.flightSecond[f]};
    flight.engineUnit = ps.engTempUnit == "C" ? 'C' : 'F';
    flight.oatUnit = ps.oatTempUnit == "C" ? 'C' : 'F';
    SelectFlightColumns(ps);
}

FlightSamples DecodeFlight(ProgramState& ps, const std::vector<std::uint8_t>& bytes,
                           std::size_t at) {
    FlightSamples flight;
    flight.index = ps.flightIndex;
    LoadFlight(ps, bytes, at, flight.damage);
    std::vector<int> source;
    bool headerRead = false;
    try {
        ReadFlightHeader(ps);
        headerRead = true;
        if (ps.xorChecksum != 0) {
            flight.damage.badHeader = true;
            flight.damage.headerResidue = ps.xorChecksum;
            return flight;
        }
        StartFlight(ps, flight);
        SetUpColumns(ps, flight, source);
        DecodeRecords(ps, flight, source);
    } catch (const FlightAbandoned&) {
        flight.damage.overrun = ps.bufferOverrun == 1;
        flight.damage.endedInsideHeader = !headerRead;
        flight.damage.endedInsideRecord = headerRead && !flight.damage.overrun;
    }
    return flight;
}

}  // namespace

DataFileInfo DecodeDataFile(const std::string& path, DataFileSink& sink) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    auto decoder = std::make_unique<Decoder>();
    ProgramState& ps = decoder->ps;
    DataFileInfo info;
    info.fileName = path.substr(path.find_last_of('/') + 1);
    try {
        std::size_t at = ReadHeaderLines(ps, bytes, info);
        ps.useSecondChannelTable = NumericFieldValue(ps.monitorModel) == 760.0 ? 255 : 0;
        LoadChannelTable(ps);
        TakeFileInfo(ps, info);
        sink.TakeHeader(info);
        if (info.headerIncomplete) return info;
        for (int i = 0; i < ps.flightCount; ++i) {
            ps.flightIndex = static_cast<std::uint8_t>(i);
            ps.flightLength = ps.dirFlightLength[static_cast<std::size_t>(i)];
            if (ps.flightLength == 0) continue;
            if (at >= bytes.size()) {
                // Not a byte of this flight or the ones after it is in the file.
                info.shorterThanDirectory = true;
                break;
            }
            FlightSamples flight = DecodeFlight(ps, bytes, at);
            if (flight.damage.bytesMissing) info.shorterThanDirectory = true;
            at += ps.flightLength;
            sink.TakeFlight(std::move(flight));
        }
    } catch (const ProgramEnd& end) {
        throw DataFileUnreadable(end.lastMessage);
    }
    return info;
}

}  // namespace tarvex::report
