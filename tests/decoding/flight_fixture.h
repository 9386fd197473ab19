// One flight through the decoding library's flight decoder, as the de-compress run decodes it,
// with the CSV bytes kept in memory and every record and sample line counted.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decoding/byte_sink.h"
#include "decoding/csv_header.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "decoding/header_lines.h"
#include "generator/flight_encoder.h"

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

inline std::span<const std::uint8_t> BytesOf(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

struct FlightFixture : FlightObserver {
    HeaderValues values;
    StringSink csv;
    std::string bytes;
    std::unique_ptr<FlightDecoder> decoder;
    std::string csvSuffix;
    int badRecords = 0;
    int samples = 0;
    FlightEnd end = FlightEnd::Ended;

    explicit FlightFixture(bool twinEngine = false) {
        values.useSecondChannelTable = twinEngine ? 255 : 0;
    }

    void OnBadRecord() override { ++badRecords; }
    void OnSample(const Sample& /*sample*/) override { ++samples; }

    // Records only, behind a header of the given sensor configuration: the decoder's columns
    // are then those of config.
    void RunRecords(const std::string& records, std::uint32_t config) {
        sample::FlightStart start = kFlight12;
        start.config = config;
        bytes = sample::FlightHeaderBytes(start) + records;
        decoder = std::make_unique<FlightDecoder>(BytesOf(bytes),
                                                  static_cast<std::uint32_t>(bytes.size()));
        decoder->ReadHeader();
        decoder->SelectColumns(values.Table(), values.fuelFlowFormat);
        end = decoder->DecodeRecords(&csv, *this);
    }

    // A whole flight: header, columns, CSV header, records, duration. Returns the CSV text
    // ("" for a header that failed or was cut short).
    std::string DecodeFlight(const std::string& flight, std::uint32_t flightLength = 0) {
        bytes = flight;
        decoder = std::make_unique<FlightDecoder>(
            BytesOf(bytes),
            flightLength != 0 ? flightLength : static_cast<std::uint32_t>(bytes.size()));
        const CsvHeaderFields fields = CsvHeaderFieldsOf(values, 3, 15, 1999, csvSuffix);
        const FlightResult result = DecodeFlightToCsv(*decoder, values, fields, csv, *this);
        end = result.end;
        return csv.Bytes();
    }

    std::int32_t Value(int column) const { return decoder->Columns().columnTable[column].value; }
    bool NotAvailable(int column) const {
        return decoder->Columns().columnTable[column].notAvailable != 0;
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
