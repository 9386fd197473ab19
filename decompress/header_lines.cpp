/*
 * Turns one header line of a data file into settings, passing everything through ProgramState.
 * CheckHeaderLine isolates the body and tests its checksum, SplitHeaderFields then cuts that body
 * up, and TakeHeaderValues stores the fields by record letter. The order matters, because
 * splitting eats the text the checksum covers. TakeHeaderValues does not consult xorChecksum, so
 * acting on a bad line is left to the caller.
 */
#include "decompress/header_lines.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/failure_codes.h"
#include "shell/error_handler.h"
#include "shell/program_state.h"

namespace tarvex {

namespace {

constexpr int kHeaderValue = 3201;
constexpr std::uint8_t kMalformed = 255;
constexpr std::size_t kFieldCount = 8;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Subtracting 48 maps '0' to '9' onto 0 to 9; 'A' (65) gives 17, and taking off 7 more makes it
// 10, so 'F' ends at 15.
std::uint8_t CheckDigitValue(char c) {
    auto v = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) - 48);
    if (v > 9) v = static_cast<std::uint8_t>(v - 7);
    return v;
}

// Stores a field's value when it fits the target's type; otherwise reports a numeric
// overflow and the target keeps what it held.
template <typename T>
void StoreWhole(ProgramState& ps, const std::string& field, T& target) {
    // In the default rounding mode halves go to the even neighbour: 2.5 is stored as 2, 3.5 as 4.
    double rounded = std::nearbyint(NumericFieldValue(field));
    if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<T>::max()))) {
        HandleError(ps, failure::kNumericOverflow, kHeaderValue);
        return;
    }
    target = static_cast<T>(rounded);
}

void TakeFlightDirectoryLine(ProgramState& ps) {
    if (ps.flightCount >= kMaxFlights) return;
    // A new flight's length starts from nothing, not from an earlier file's entry.
    std::uint32_t& length = ps.dirFlightLength[ps.flightCount];
    length = 0;
    std::uint32_t words = 0;
    StoreWhole(ps, ps.lineFields[1], words);
    // Doubling 2147483647 gives 4294967294, which still fits; anything larger would wrap, so such
    // a flight is counted with length 0.
    if (words > std::numeric_limits<std::uint32_t>::max() / 2) {
        HandleError(ps, failure::kNumericOverflow, kHeaderValue);
    } else {
        length = 2 * words;
    }
    ++ps.flightCount;
}

}  // namespace

double NumericFieldValue(std::string_view field) {
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0.0;
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') {
        negative = field[i] == '-';
        ++i;
    }
    // Only digits or a point followed by a digit start a number ("inf" and "nan" do not).
    bool startsNumber =
        i < field.size() &&
        (IsDigit(field[i]) || (field[i] == '.' && i + 1 < field.size() && IsDigit(field[i + 1])));
    if (!startsNumber) return 0.0;
    const char* first = field.data() + i;
    double value = 0.0;
    // Reading stops at the first character that cannot continue the number, so "12.5X" gives 12.5.
    // The sign was taken off above because from_chars accepts no leading plus.
    auto [end, error] =
        std::from_chars(first, field.data() + field.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // The value is left unset then: tell a huge number from a tiny one by its exponent.
        std::string_view number(first, static_cast<std::size_t>(end - first));
        // "1e400" becomes infinity, which StoreWhole reports as an overflow, while "1e-400"
        // becomes 0.
        const std::size_t e = number.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

void CheckHeaderLine(ProgramState& ps) {
    ps.xorChecksum = 0;
    const std::size_t dollar = ps.lineText.find('$');
    if (dollar == std::string::npos) {
        ps.xorChecksum = kMalformed;
        ps.recordLetter.clear();
    } else {
        ps.lineBody = ps.lineText.substr(dollar + 1);
        ps.recordLetter = ps.lineBody.substr(0, 1);
    }
    const std::size_t star = ps.lineBody.find('*');
    if (star == std::string::npos || ps.lineBody.size() < star + 3) ps.xorChecksum = kMalformed;
    if (ps.xorChecksum != 0) return;
    // The sum covers the text between "$" and "*"; the two hex digits after the star are folded
    // in, so a match leaves 0. For "$A*41" x is 0x41, then 0x01, then 0.
    std::uint8_t x = 0;
    for (std::size_t i = 0; i < star; ++i) x ^= static_cast<std::uint8_t>(ps.lineBody[i]);
    x ^= static_cast<std::uint8_t>(CheckDigitValue(ps.lineBody[star + 1]) << 4);
    x ^= CheckDigitValue(ps.lineBody[star + 2]);
    ps.xorChecksum = x;
}

void SplitHeaderFields(ProgramState& ps) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::size_t comma = ps.lineBody.find(',');
        if (comma == std::string::npos) {
            ps.lineFields[i].clear();
            continue;
        }
        // Cutting before reading skips the record letter: "D,12,345*5C" gives "12", then "345",
        // and the six fields left are cleared so that nothing stays from an earlier line.
        ps.lineBody.erase(0, comma + 1);
        ps.lineFields[i] = ps.lineBody.substr(0, ps.lineBody.find_first_of(",*"));
    }
}

void TakeHeaderValues(ProgramState& ps) {
    const std::string& letter = ps.recordLetter;
    const auto& fields = ps.lineFields;
    if (letter == "U") {
        ps.aircraftId = fields[0];
    } else if (letter == "A") {
        // A field missing from the line is empty by now and stores 0.
        for (std::size_t i = 0; i < kFieldCount; ++i) StoreWhole(ps, fields[i], ps.alarmLimits[i]);
    } else if (letter == "F") {
        StoreWhole(ps, fields[0], ps.fuelFlowFormat);
        ps.fuelUnitCode = ps.fuelFlowFormat;
        StoreWhole(ps, fields[1], ps.fuelMain);
        StoreWhole(ps, fields[2], ps.fuelAux);
        StoreWhole(ps, fields[3], ps.fuelKFactor);
    } else if (letter == "T") {
        StoreWhole(ps, fields[0], ps.downloadMonth);
        StoreWhole(ps, fields[1], ps.downloadDay);
        StoreWhole(ps, fields[2], ps.downloadYear);
        StoreWhole(ps, fields[3], ps.downloadHour);
        StoreWhole(ps, fields[4], ps.downloadMinute);
    } else if (letter == "C") {
        ps.monitorModel = fields[0];
        ps.monitorVersion = fields[4];
    } else if (letter == "D") {
        TakeFlightDirectoryLine(ps);
    }
}

}  // namespace tarvex
