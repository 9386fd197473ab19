// The fixed texts of the CSV files.
#pragma once

#include <string>
#include <string_view>

namespace tarvex {

inline constexpr std::string_view kCsvQuote = "\"";
inline constexpr std::string_view kCsvComma = ",";
inline constexpr std::string_view kCsvQuotedS = "\"S\"";
inline constexpr std::string_view kCsvQuotedEmpty = "\"\"";
inline constexpr std::string_view kCsvQuotedNA = "\"NA\"";
inline constexpr std::string_view kCsvLineEnd = "\r\n";
// The product name is padded to 11 characters; the labels open a quoted field that the header
// writer closes.
inline constexpr std::string_view kHeaderProduct = "\"Tarvex     ";
inline constexpr std::string_view kHeaderAircraft = "\"Aircraft Number ";
inline constexpr std::string_view kHeaderFlight = "\"Flight #";
inline constexpr std::string_view kHeaderEngDeg = "\"Eng Deg ";
inline constexpr std::string_view kHeaderOatDeg = "     OAT Deg ";
inline constexpr std::string_view kHeaderDuration = "\"Duration ";
inline constexpr std::string_view kHeaderPad = "              ";  // 14 blanks
inline constexpr std::string_view kCsvExtension = ".CSV";

// Text for inside a quoted CSV field: each double quote written twice, so that a quote in an
// aircraft or a monitor name does not end the field.
inline std::string CsvFieldText(std::string_view text) {
    std::string field;
    field.reserve(text.size());
    for (char c : text) {
        if (c == '"') field.push_back('"');
        field.push_back(c);
    }
    return field;
}

}  // namespace tarvex
