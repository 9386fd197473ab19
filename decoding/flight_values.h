// One flight's samples as numbers, a column at a time, for tools that analyse them rather than
// print them: the decoder's sample events fill the columns, with no text in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "decoding/flight_header.h"
#include "decoding/header_lines.h"

namespace tarvex {

inline constexpr int kSampleStepSeconds = 6;

struct ChannelValues {
    std::string heading;  // as in the CSV heading row, without quotes: "E3", "RC2", "MARK"
    bool mark = false;    // MARK: 1 where marked, else 0
    bool tenths = false;  // written with one decimal in the CSV file
};

struct FlightValues {
    std::size_t index = 0;  // in the data file's flight directory
    bool headerRead = false;
    bool headerPassed = false;  // false: the flight has no CSV file and no samples
    FlightHeader header;
    FlightEnd end = FlightEnd::Ended;
    bool bytesMissing = false;  // the data file ends before the flight's bytes do
    std::uint32_t badRecords = 0;
    std::vector<ChannelValues> channels;  // the CSV file's columns but TIME, in its order
    // A row per sample of a value per channel, in the channels' order: the CSV file's numbers
    // (tenths divided out), NaN where it says "NA". Rows side by side in one block make the
    // block one two-dimensional array for a caller that wants one.
    std::vector<double> values;
    // Each sample's time as its time stamp shows it, in seconds from the midnight before the
    // flight's start; a flight through midnight goes on past 86,400.
    std::vector<std::int32_t> seconds;

    std::size_t SampleCount() const { return seconds.size(); }
    double Value(std::size_t sample, std::size_t channel) const {
        return values[sample * channels.size() + channel];
    }
    bool CutShort() const { return end != FlightEnd::Ended || bytesMissing; }
    // Every record passed its check and the flight ended where its bytes did.
    bool Sound() const { return headerPassed && badRecords == 0 && !CutShort(); }
};

// What to keep of the samples: all of them, or only their count (enough to judge a flight).
enum class KeepSamples : std::uint8_t { Values, CountOnly };

// Decodes the flight at `index` of a data file held in memory.
FlightValues DecodeFlightValues(const HeaderValues& values, const FlightBlock& block,
                                std::size_t index, KeepSamples keep = KeepSamples::Values);

// The calendar date of a flight's start, when the header gives a real date and time (its year
// counts from 1900: 103 is 2003, shown as "03").
struct FlightDate {
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
};
bool FlightStartDate(const FlightHeader& header, FlightDate& date);

// "2003-03-15T08:30:06": the date plus seconds from its midnight, in ISO 8601.
std::string IsoDateTime(const FlightDate& date, std::int64_t seconds);

}  // namespace tarvex
