/*
 * Turns one text line into checked, split fields and stores them in values that build up from line
 * to line. The check runs first because splitting eats the body it is computed over; the record
 * letter, saved before that, then picks which values the fields go to. A failed check does not
 * stop the storing, so the caller learns of it only from the returned line. The monitor's identity
 * is worked out again after every line, whatever its letter.
 */
#include "decoding/header_lines.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "decoding/csv_texts.h"

namespace tarvex {

namespace {

constexpr std::uint8_t kMalformed = 255;
constexpr std::size_t kFieldCount = 8;
constexpr std::string_view kMonitorBanner = "  Engine Data";

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// '0' to '9' give 0 to 9 and 'A' to 'F' give 10 to 15: 'A' is 65 - 48 = 17, less 7 is 10.
std::uint8_t CheckDigitValue(char c) {
    auto v = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) - 48);
    if (v > 9) v = static_cast<std::uint8_t>(v - 7);
    return v;
}

// Stores a field's value when it fits the target's type; otherwise the target keeps what it
// held (the program goes on silently after a numeric overflow).
template <typename T>
bool StoreWhole(const std::string& field, T& target) {
    // Rounding comes before the range test, so for an 8-bit target 255.4 is stored as 255 while
    // 255.7 becomes 256 and is refused.
    double rounded = std::nearbyint(NumericFieldValue(field));
    // Casting a double outside the target's range is undefined, and NumericFieldValue can return
    // infinity, so the test must precede the cast.
    if (!(rounded >= static_cast<double>(std::numeric_limits<T>::min()) &&
          rounded <= static_cast<double>(std::numeric_limits<T>::max()))) {
        return false;
    }
    target = static_cast<T>(rounded);
    return true;
}

void TakeFlightDirectoryLine(const HeaderLine& line, HeaderValues& values) {
    if (values.flightCount >= kMaxFlights) return;
    // A new flight's length starts from nothing, not from an earlier file's entry.
    std::uint32_t& length = values.dirFlightLength[values.flightCount];
    length = 0;
    std::uint32_t words = 0;
    // The second field counts 16-bit words, so 100 means 200 bytes; a refused number leaves words
    // at 0.
    StoreWhole(line.lineFields[1], words);
    // Doubling a larger count would wrap around in 32 bits; the length stays 0 instead.
    if (words <= std::numeric_limits<std::uint32_t>::max() / 2) length = 2 * words;
    // An entry of length 0 is counted too, which keeps later flights at their own place in the
    // directory.
    ++values.flightCount;
}

}  // namespace

double NumericFieldValue(std::string_view field) {
    std::size_t i = field.find_first_not_of(' ');
    if (i == std::string_view::npos) return 0.0;
    bool negative = false;
    if (field[i] == '+' || field[i] == '-') {
        negative = field[i] == '-';
        // The sign is skipped here because from_chars takes no leading plus; a second sign then
        // fails the test below.
        ++i;
    }
    // Only digits or a point followed by a digit start a number ("inf" and "nan" do not).
    bool startsNumber =
        i < field.size() &&
        (IsDigit(field[i]) || (field[i] == '.' && i + 1 < field.size() && IsDigit(field[i + 1])));
    if (!startsNumber) return 0.0;
    const char* first = field.data() + i;
    double value = 0.0;
    // Parsing stops at the first character that cannot continue the number, so "12AB" gives 12.
    auto [end, error] =
        std::from_chars(first, field.data() + field.size(), value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // The value is left unset then: tell a huge number from a tiny one by its exponent.
        std::string_view number(first, static_cast<std::size_t>(end - first));
        const std::size_t e = number.find_first_of("eE");
        const bool tiny =
            e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        // "1e-400" becomes 0 and "1e400" infinity, which StoreWhole then refuses.
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    }
    return negative ? -value : value;
}

HeaderLine CheckHeaderLine(std::string_view lineText) {
    if (lineText.size() > kMaxHeaderLineLength) {
        // Recurses once at most, as the cut text is within the limit; the result is overridden
        // even if the kept bytes pass their check.
        HeaderLine line = CheckHeaderLine(lineText.substr(0, kMaxHeaderLineLength));
        line.xorChecksum = kMalformed;
        return line;
    }
    HeaderLine line;
    const std::size_t dollar = lineText.find('$');
    if (dollar == std::string_view::npos) {
        line.xorChecksum = kMalformed;
        return line;
    }
    line.lineBody = lineText.substr(dollar + 1);
    line.recordLetter = line.lineBody.substr(0, 1);
    const std::size_t star = line.lineBody.find('*');
    // Two check digits must follow the star. The body and letter are already set, so a line
    // failing here still yields fields.
    if (star == std::string::npos || line.lineBody.size() < star + 3) {
        line.xorChecksum = kMalformed;
        return line;
    }
    std::uint8_t x = 0;
    // The XOR covers what lies between "$" and "*", leaving both out. Folding in the check digits
    // brings a match to 0: 0x3A with digits "3A" is 0x3A ^ 0x30 ^ 0x0A.
    for (std::size_t i = 0; i < star; ++i) x ^= static_cast<std::uint8_t>(line.lineBody[i]);
    x ^= static_cast<std::uint8_t>(CheckDigitValue(line.lineBody[star + 1]) << 4);
    x ^= CheckDigitValue(line.lineBody[star + 2]);
    line.xorChecksum = x;
    return line;
}

void SplitHeaderFields(HeaderLine& line) {
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::size_t comma = line.lineBody.find(',');
        if (comma == std::string::npos) {
            line.lineFields[i].clear();
            continue;
        }
        // Dropping text through the comma first skips the record letter, so field 0 is the one
        // after it: "F,1,50*" gives "1", "50" and then empty fields. The separator ending a field
        // stays for the next pass to find.
        line.lineBody.erase(0, comma + 1);
        line.lineFields[i] = line.lineBody.substr(0, line.lineBody.find_first_of(",*"));
    }
}

void TakeHeaderValues(const HeaderLine& line, HeaderValues& values) {
    const std::string& letter = line.recordLetter;
    const auto& fields = line.lineFields;
    if (letter == "U") {
        values.aircraftId = fields[0];
    } else if (letter == "A") {
        for (std::size_t i = 0; i < kFieldCount; ++i) StoreWhole(fields[i], values.alarmLimits[i]);
    } else if (letter == "F") {
        StoreWhole(fields[0], values.fuelFlowFormat);
        // Copied from the stored value, not the field, so both stay equal when the field is
        // refused.
        values.fuelUnitCode = values.fuelFlowFormat;
        StoreWhole(fields[1], values.fuelMain);
        StoreWhole(fields[2], values.fuelAux);
        StoreWhole(fields[3], values.fuelKFactor);
    } else if (letter == "T") {
        StoreWhole(fields[0], values.downloadMonth);
        StoreWhole(fields[1], values.downloadDay);
        StoreWhole(fields[2], values.downloadYear);
        StoreWhole(fields[3], values.downloadHour);
        StoreWhole(fields[4], values.downloadMinute);
    } else if (letter == "C") {
        values.monitorModel = fields[0];
        values.monitorVersion = fields[4];
    } else if (letter == "D") {
        TakeFlightDirectoryLine(line, values);
    }
}

void NoteMonitorIdentity(HeaderValues& values) {
    const double model = NumericFieldValue(values.monitorModel);
    // 760 is exact in a double, so "760" and "760.0" both match.
    values.useSecondChannelTable = model == 760.0 ? 255 : 0;
    // The line is the CSV file's, so a quote in the model or the version is doubled there.
    values.monitorIdLine = std::string(kCsvQuote) + "QDX-" + CsvFieldText(values.monitorModel) +
                           "  V" + CsvFieldText(values.monitorVersion) +
                           std::string(kMonitorBanner) + std::string(kCsvQuote);
}

HeaderLine TakeHeaderLine(std::string_view lineText, HeaderValues& values) {
    HeaderLine line = CheckHeaderLine(lineText);
    SplitHeaderFields(line);
    TakeHeaderValues(line, values);
    NoteMonitorIdentity(values);
    return line;
}

}  // namespace tarvex
