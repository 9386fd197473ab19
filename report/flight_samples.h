// What the flight report is made from: the data file's identity and alarm limits, and per
// flight its columns and six-second samples (a value or "not available" per column). Nothing
// here knows how a data file is decoded; the decoding adapter fills it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvex::report {

inline constexpr int kSampleSeconds = 6;

// The monitor's alarm limits, in the order of the "A" header line. Voltages are in tenths of
// a volt like the BAT samples; temperatures are in the flights' engine unit.
enum AlarmLimit : int { kVhi, kVlo, kDif, kChi, kCld, kThi, kOhi, kOlo, kAlarmLimitCount };
using AlarmLimits = std::array<std::int32_t, kAlarmLimitCount>;

// Which engine a column belongs to. Aircraft columns (voltage, OAT, MARK) are shared by the
// engines of a twin.
enum class EngineSide : std::uint8_t { kSingle, kLeft, kRight, kAircraft };

enum class Quantity : std::uint8_t {
    kEgt,
    kCht,
    kTit,
    kOil,
    kCdt,
    kIat,
    kOat,
    kVolts,
    kFuelFlow,
    kFuelUsed,
    kRpm,
    kMap,
    kHorsePower,
    kOilPressure,
    kEgtSpread,
    kCoolingRate,
    kMark,
};

struct ColumnInfo {
    std::string heading;  // as in the CSV heading row, without quotes: "E3", "RC2", "BAT"
    Quantity quantity = Quantity::kEgt;
    EngineSide side = EngineSide::kSingle;
    int cylinder = 0;     // 1..9 for EGT and CHT, 1..2 for TIT, else 0
    bool tenths = false;  // the raw value is in tenths (BAT, MAP, fuel in tenths)
};

struct ClockTime {
    int hour = 0, minute = 0, second = 0;
};

struct DataFileInfo {
    std::string fileName;
    std::string aircraftId;
    std::string monitorModel;
    std::string monitorVersion;
    bool twinEngine = false;
    int downloadMonth = 0, downloadDay = 0, downloadYear = 0;  // year: last two digits
    int downloadHour = 0, downloadMinute = 0;
    AlarmLimits alarmLimits{};
    std::string fuelUnit = "GPH";
    int flightsListed = 0;
    int badHeaderLines = 0;         // lines whose check digits failed; their values were used
    std::string badHeaderLetters;   // the record letter of each such line, in file order
    bool headerIncomplete = false;  // the file ended before its "L" line
    bool shorterThanDirectory = false;
};

// What happened to a flight beyond its good records. A flight with a damaged header has no
// samples and no trustworthy number or start.
struct FlightDamage {
    bool badHeader = false;
    int headerResidue = 0;  // the XOR of the 15 header bytes ("LineCS=")
    int badRecords = 0;     // records dropped for a failed check byte
    bool endedInsideHeader = false;
    bool endedInsideRecord = false;
    bool overrun = false;  // longer than the four buffers; the rest was not read
    bool lineLimit = false;
    bool bytesMissing = false;  // the data file ends before the flight's bytes do

    bool Any() const {
        return badHeader || badRecords > 0 || endedInsideHeader || endedInsideRecord || overrun ||
               lineLimit || bytesMissing;
    }
};

struct FlightSamples {
    int index = 0;  // position in the data file's flight list, from 0
    int number = 0;
    int month = 0, day = 0, year = 0;  // year: 0..127, shown as its last two digits
    ClockTime start;
    char engineUnit = 'F';
    char oatUnit = 'F';
    std::vector<ColumnInfo> columns;
    // Row-major: sample s, column c at s * columns.size() + c.
    std::vector<std::int32_t> values;
    std::vector<std::uint8_t> notAvailable;
    FlightDamage damage;
    // The flight's bytes as stored: the same flight downloaded twice has the same ones.
    std::size_t byteCount = 0;
    std::uint64_t bytesHash = 0;

    // Empties the flight for another, keeping the room its samples had.
    void Reset() {
        std::vector<ColumnInfo> keptColumns = std::move(columns);
        std::vector<std::int32_t> keptValues = std::move(values);
        std::vector<std::uint8_t> keptNotAvailable = std::move(notAvailable);
        *this = FlightSamples{};
        keptColumns.clear();
        keptValues.clear();
        keptNotAvailable.clear();
        columns = std::move(keptColumns);
        values = std::move(keptValues);
        notAvailable = std::move(keptNotAvailable);
    }

    std::size_t SampleCount() const { return columns.empty() ? 0 : values.size() / columns.size(); }
    std::int32_t Value(std::size_t sample, std::size_t column) const {
        return values[sample * columns.size() + column];
    }
    bool Available(std::size_t sample, std::size_t column) const {
        return notAvailable[sample * columns.size() + column] == 0;
    }
    // Appends one sample; raw and na hold one entry per column.
    void AddSample(const std::int32_t* raw, const std::uint8_t* na) {
        values.insert(values.end(), raw, raw + columns.size());
        notAvailable.insert(notAvailable.end(), na, na + columns.size());
    }
    double DurationHours() const {
        const std::size_t n = SampleCount();
        return n == 0 ? 0.0 : static_cast<double>(n - 1) * kSampleSeconds / 3600.0;
    }
};

// The value as shown: tenths divided out.
inline double DisplayValue(const ColumnInfo& column, std::int32_t raw) {
    return column.tenths ? raw / 10.0 : static_cast<double>(raw);
}

}  // namespace tarvex::report
