/*
 * Runs a flight decoder without CSV output and gathers its sample events into a block of doubles,
 * one row per sample, with a parallel list of times. The header must be read and pass its check
 * before columns are selected, and the observer is built from those columns before the records are
 * decoded. The last two functions turn a header's date and a sample's seconds into calendar text.
 */
#include "decoding/flight_values.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>

namespace tarvex {

namespace {

constexpr std::uint8_t kKindBattery = 0;
constexpr std::uint8_t kKindFuel = 27;
constexpr std::uint8_t kKindManifold = 30;
constexpr std::uint8_t kKindMark = 35;
constexpr std::int32_t kDaySeconds = 24 * 3600;

// Fuel counts as tenths only with format 0; battery and manifold do with every format.
bool InTenths(std::uint8_t kind, std::uint8_t fuelFlowFormat) {
    if (kind == kKindBattery || kind == kKindManifold) return true;
    return kind == kKindFuel && fuelFlowFormat == 0;
}

std::string Unquoted(const std::string& heading) {
    return heading.size() >= 2 ? heading.substr(1, heading.size() - 2) : heading;
}

// Takes each sample line the decoder would write into the flight's rows of values.
class ValueTaker final : public FlightObserver {
  public:
    ValueTaker(const FlightColumns& columns, std::uint8_t fuelFlowFormat, KeepSamples keep,
               FlightValues& flight)
        : flight_(flight), keep_(keep) {
        // Starts at 1 because the channels leave out the TIME column. Each column in use adds one
        // source and one channel at the same index, which keeps a row's values in the channels'
        // order.
        for (std::size_t c = 1; c < kCsvColumns; ++c) {
            const CsvColumn& column = columns.columnTable[c];
            if (column.inUse == 0) continue;
            ChannelValues channel;
            channel.heading = Unquoted(column.heading);
            channel.mark = column.kind == kKindMark;
            channel.tenths = InTenths(column.kind, fuelFlowFormat);
            // The decoder's columns stay where they are for the whole flight.
            sources_.push_back({&column, channel.mark ? 0.0 : channel.tenths ? 10.0 : 1.0});
            flight_.channels.push_back(std::move(channel));
        }
    }

    void OnBadRecord() override { ++flight_.badRecords; }

    void OnSample(const Sample& sample) override {
        const SampleClock& clock = sample.time;
        // The last stored time already includes day_, so both sides compare on one scale. After
        // 23:59:58 (86,398), 00:00:04 gives 4, which is smaller: day_ becomes 86,400 and 86,404 is
        // stored. An equal time adds no day.
        const std::int32_t second =
            clock.sampleHour * 3600 + clock.sampleMinute * 60 + clock.sampleSecond;
        // The clock goes round at midnight; the samples do not go back in time.
        if (!flight_.seconds.empty() && second + day_ < flight_.seconds.back()) day_ += kDaySeconds;
        flight_.seconds.push_back(second + day_);
        // The time is stored before this return, so SampleCount() is right even when no values are
        // kept.
        if (keep_ == KeepSamples::CountOnly) return;
        std::vector<double>& values = flight_.values;
        const std::size_t at = values.size();
        values.resize(at + sources_.size());
        // Taken after the resize, which may move the block.
        double* row = values.data() + at;
        constexpr double kNotAvailable = std::numeric_limits<double>::quiet_NaN();
        for (const Source& source : sources_) {
            const CsvColumn& column = *source.column;
            // Dividing by 10 (not multiplying by 0.1) gives the double nearest the CSV text.
            const double value = source.divisor == 0.0 ? (column.value != 0 ? 1.0 : 0.0)
                                                       : column.value / source.divisor;
            *row++ = column.notAvailable != 0 ? kNotAvailable : value;
        }
    }

  private:
    // Points into the decoder's columns, whose values are read anew at each sample, so the decoder
    // must outlive the taker.
    struct Source {
        const CsvColumn* column;
        double divisor;  // 0 for a mark
    };
    FlightValues& flight_;
    KeepSamples keep_;
    std::vector<Source> sources_;
    std::int32_t day_ = 0;
};

}  // namespace

FlightValues DecodeFlightValues(const HeaderValues& values, const FlightBlock& block,
                                std::size_t index, KeepSamples keep) {
    FlightValues flight;
    flight.index = index;
    // Measured against what the decoder can hold, so a flight longer than that is not reported as
    // missing bytes merely for its length.
    flight.bytesMissing =
        block.loaded.size() < std::min<std::uint32_t>(block.flightLength, kFlightBytesHeld);
    FlightDecoder decoder(block.loaded, block.flightLength);
    flight.headerRead = decoder.ReadHeader();
    if (!flight.headerRead) return flight;
    flight.header = decoder.Header();
    flight.headerPassed = flight.header.xorChecksum == 0;
    if (!flight.headerPassed) return flight;
    decoder.SelectColumns(values.Table(), values.fuelFlowFormat);
    // The constructor fills flight.channels, which the reservation below needs for its row width.
    ValueTaker taker(decoder.Columns(), values.fuelFlowFormat, keep, flight);
    // A sample takes some 25 bytes of a flight: room for most flights is made once.
    constexpr std::size_t kBytesPerSample = 24;
    flight.seconds.reserve(block.loaded.size() / kBytesPerSample);
    if (keep == KeepSamples::Values) {
        flight.values.reserve(block.loaded.size() / kBytesPerSample * flight.channels.size());
    }
    flight.end = decoder.DecodeRecords(nullptr, taker);
    return flight;
}

// Leaves date untouched when it returns false. The packed fields can exceed a real clock: seconds
// reach 62, minutes 63 and hours 31.
bool FlightStartDate(const FlightHeader& header, FlightDate& date) {
    constexpr int kCentury = 1900;
    if (header.flightHour > 23 || header.flightMinute > 59 || header.flightSecond > 59) {
        return false;
    }
    const std::chrono::year_month_day day{std::chrono::year{kCentury + header.flightYear},
                                          std::chrono::month{header.flightMonth},
                                          std::chrono::day{header.flightDay}};
    // Rejects days the calendar lacks, such as month 0 or 29 February 2003.
    if (!day.ok()) return false;
    date = {kCentury + header.flightYear, header.flightMonth, header.flightDay};
    return true;
}

std::string IsoDateTime(const FlightDate& date, std::int64_t seconds) {
    using namespace std::chrono;
    const sys_days start{year{date.year} / month{date.month} / day{date.day}};
    // Whole days move the date and the remainder gives the clock: 86,404 seconds is the next day
    // at 00:00:04. Seconds must be 0 or more, as division and remainder round toward zero.
    const sys_days on = start + days{seconds / kDaySeconds};
    const year_month_day ymd{on};
    const std::int64_t inDay = seconds % kDaySeconds;
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                  static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                  static_cast<int>(inDay % 60));
    return text;
}

}  // namespace tarvex
