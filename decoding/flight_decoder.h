// Decoding one flight: its header, its columns and the record loop. A decoder holds everything
// one flight needs and nothing else, so flights decode independently of each other.
#pragma once

#include <cstdint>
#include <span>

#include "decoding/byte_reader.h"
#include "decoding/byte_sink.h"
#include "decoding/channel_table.h"
#include "decoding/csv_line.h"
#include "decoding/flight_header.h"
#include "decoding/flight_observer.h"
#include "decoding/record_decode.h"

namespace tarvex {

enum class FlightEnd : std::uint8_t {
    Ended,      // the last record's check byte was the flight's last byte
    CutShort,   // the data ended where it may not end: inside the header or a record
    Overrun,    // the flight is longer than the four buffers hold
    LineLimit,  // the line limit was passed with bytes of the flight left unread: its CSV file
                // holds the lines of a sound flight, but not all of them
};

class FlightDecoder {
  public:
    // loaded: the flight's bytes as read (at most 130,800 are used); flightLength: its length
    // in the flight directory. The bytes must outlive the decoder.
    FlightDecoder(std::span<const std::uint8_t> loaded, std::uint32_t flightLength)
        : reader_(loaded, flightLength) {}

    // Reads the 15-byte flight header. Returns false when the data ended inside it; otherwise
    // Header().xorChecksum tells whether it passed (0).
    bool ReadHeader();
    const FlightHeader& Header() const { return header_; }

    // For a header that passed: the flight's columns from the data file's channel table, and
    // the sample clock at the flight's start.
    void SelectColumns(const ChannelTable& table, std::uint8_t fuelFlowFormat);
    const FlightColumns& Columns() const { return columns_; }

    // The record loop: reads record after record until the flight ends, writing the sample
    // lines to csv (none when it is null) and telling observer of every record and line.
    FlightEnd DecodeRecords(ByteSink* csv, FlightObserver& observer);

    std::uint16_t SampleCount() const { return lines_.SampleCount(); }
    // The line writer reached its limit (with or without records left: FlightEnd tells).
    bool LineLimitPassed() const { return lines_.LineLimitPassed(); }
    FlightProgress Progress() const;

  private:
    void ReadRecord();
    bool ReadRecordAtOnce();
    void ApplyRecord(ByteSink* csv, FlightObserver& observer);

    ByteReader reader_;
    FlightHeader header_;
    FlightColumns columns_;
    Record record_;
    SampleLineWriter lines_{{}, 0};
};

}  // namespace tarvex
