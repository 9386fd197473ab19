// A program state on test doubles and a small record loop, to decode encoded flights the way
// the de-compress run does, without its screen.
#pragma once

#include <algorithm>
#include <string>

#include "decompress/flight_header.h"
#include "platform/console_memory.h"
#include "platform/files_memory.h"
#include "platform/serial_fake.h"
#include "records/byte_reader.h"
#include "records/channel_table.h"
#include "records/csv_header.h"
#include "records/csv_line.h"
#include "records/record_decode.h"
#include "sample/flight_encoder.h"
#include "sample/record_loop.h"
#include "shell/program_state.h"

namespace tarvex::testing {

// Flight 12 of 15 March 1999, 14:02:36: E1..E9 and C1, engine and outside air in Fahrenheit.
// Its header bytes are 00 0C 0F FC 10 00 00 20 00 00 C6 6F 70 52 44.
inline const sample::FlightStart kFlight12{.flightNumber = 12,
                                           .config = 0x10000FFCU,
                                           .unitByte = 0x20,
                                           .month = 3,
                                           .day = 15,
                                           .year = 99,
                                           .hour = 14,
                                           .minute = 2,
                                           .second = 36};

struct FlightFixture {
    MemoryConsole console;
    MemoryFileSystem files;
    FakeClock clock{12 * 3600, {3, 15, 1999}};
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
    ProgramState ps{platform};
    int badRecords = 0;
    bool abandoned = false;
    // Makes every line build all its fields afresh, to compare with the cached way.
    bool rebuildEveryLine = false;

    explicit FlightFixture(bool twinEngine = false) {
        SetStartingValues(ps);
        ps.useSecondChannelTable = twinEngine ? 255 : 0;
        LoadChannelTable(ps);
    }

    // Splits the flight's bytes over the buffers as the driver loads them.
    void LoadFlight(const std::string& bytes, std::uint32_t flightLength = 0) {
        ps.flightLength =
            flightLength != 0 ? flightLength : static_cast<std::uint32_t>(bytes.size());
        for (std::size_t b = 0; b < kFlightBufferCount; ++b) {
            const std::size_t base = std::min(b * kFlightBufferSize, bytes.size());
            const std::size_t size = std::min(kFlightBufferSize, bytes.size() - base);
            ps.flightBuffer[b].assign(bytes.data() + base, bytes.data() + base + size);
            ps.bufferLength[b] = static_cast<std::uint16_t>(size);
        }
        ps.bufferLength[4] = 0;
        StartByteReader(ps);
    }

    // Opens a CSV file for the flight, as the driver does once the header has passed.
    void OpenCsv(const std::string& name = "F00001.CSV") {
        ps.csvFileName = name;
        ps.csvFileOpen = files.CreateNew(Channel::Csv, name) == 0;
    }

    // One record, as the driver's record loop reads it. Returns false when its check failed.
    bool ReadOneRecord() {
        const bool passed = sample::TakeRecord(ps, [this](ProgramState&) { WriteLines(); });
        if (!passed) ++badRecords;
        return passed;
    }

    void WriteLines() {
        if (rebuildEveryLine) ps.sampleFieldsValid = false;
        WriteSampleLines(ps);
    }

    void RunRecords() {
        try {
            do {
                ReadOneRecord();
            } while (ps.endOfFlight == 0);
        } catch (const FlightAbandoned&) {
            abandoned = true;
        }
    }

    // A whole flight: header, columns, CSV header, records, duration. Returns the CSV text.
    std::string DecodeFlight(const std::string& bytes) {
        LoadFlight(bytes);
        try {
            ReadFlightHeader(ps);
        } catch (const FlightAbandoned&) {
            abandoned = true;
            return "";
        }
        if (ps.xorChecksum != 0) return "";
        TakeFlightStart(ps);
        SelectFlightColumns(ps);
        OpenCsv();
        WriteCsvHeader(ps);
        ps.sampleCount = 0;
        RunRecords();
        FinishCsvFile(ps);
        return files.files[ps.csvFileName];
    }
};

// The lines of a text ended by CR LF, without their line ends.
inline std::vector<std::string> CsvLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace tarvex::testing
