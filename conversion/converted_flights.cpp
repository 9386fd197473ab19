#include "conversion/converted_flights.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "decoding/csv_line.h"
#include "decoding/csv_texts.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "platform/utf8_path.h"

namespace tarvex {

namespace {

constexpr std::size_t kAircraftLine = 2;  // counted from 0
constexpr std::size_t kFlightLine = 3;
constexpr std::size_t kDurationLine = 5;

// The first lines of head, each without its line end; a line cut off by the head's end is left
// out, as it may be longer than it shows.
std::vector<std::string_view> HeadLines(std::string_view head, std::size_t wanted) {
    std::vector<std::string_view> lines;
    while (lines.size() < wanted) {
        const std::size_t end = head.find(kCsvLineEnd);
        if (end == std::string_view::npos) break;
        lines.push_back(head.substr(0, end));
        head.remove_prefix(end + kCsvLineEnd.size());
    }
    return lines;
}

// The text between a line's label and its closing quote.
std::optional<std::string_view> Quoted(std::string_view line, std::string_view label) {
    if (line.size() <= label.size() || line.substr(0, label.size()) != label ||
        line.back() != '"') {
        return std::nullopt;
    }
    return line.substr(label.size(), line.size() - label.size() - 1);
}

// "123AB  03/15/99  14:02:36": the number, the suffix letters, then the start.
bool ReadFlightText(std::string_view text, CsvFlightIdentity& into) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, into.number);
    if (error != std::errc() || rest == text.data()) return false;
    while (rest != end && *rest >= 'A' && *rest <= 'Z') ++rest;
    std::string_view start(rest, static_cast<std::size_t>(end - rest));
    if (start.substr(0, 2) != "  " || start.size() <= 2) return false;
    into.start = std::string(start.substr(2));
    return true;
}

bool IsCsvFileName(const std::string& name) {
    if (name.size() < 5 || (name[0] != 'F' && name[0] != 'f')) return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return extension == ".CSV";
}

std::string FileHead(const std::filesystem::path& path) {
    std::string head(kCsvHeadBytes, '\0');
    std::ifstream in(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return head;
}

}  // namespace

CsvFlightIdentity IdentityOf(const HeaderValues& values, const FlightHeader& header) {
    return {values.aircraftId, header.flightNumber,
            DateText(header.flightMonth, header.flightDay, header.flightYear) + "  " +
                TimeText(header.flightHour, header.flightMinute, header.flightSecond)};
}

std::optional<CsvFlightIdentity> IdentityFromCsvHead(std::string_view head) {
    const std::vector<std::string_view> lines = HeadLines(head, kDurationLine + 1);
    if (lines.size() <= kDurationLine) return std::nullopt;
    const auto aircraft = Quoted(lines[kAircraftLine], kHeaderAircraft);
    const auto flight = Quoted(lines[kFlightLine], kHeaderFlight);
    const auto duration = Quoted(lines[kDurationLine], kHeaderDuration);
    if (!aircraft || !flight || !duration) return std::nullopt;
    // A finished duration reads "  1.50 Hours"; the placeholder is blank, a stopped run's says
    // "Interrupted".
    if (duration->find(" Hours") == std::string_view::npos) return std::nullopt;
    CsvFlightIdentity identity;
    identity.aircraft = std::string(*aircraft);
    if (!ReadFlightText(*flight, identity)) return std::nullopt;
    return identity;
}

ConvertedFlights ConvertedFlights::OfFolder(const std::string& folder) {
    ConvertedFlights converted;
    std::error_code error;
    std::filesystem::directory_iterator entries(PathFromText(folder), error);
    if (error) return converted;
    for (const auto& entry : entries) {
        std::error_code typeError;
        if (!IsCsvFileName(TextFromPath(entry.path().filename())) ||
            !entry.is_regular_file(typeError)) {
            continue;
        }
        if (auto identity = IdentityFromCsvHead(FileHead(entry.path()))) converted.Add(*identity);
    }
    return converted;
}

std::vector<CsvFlightIdentity> FlightsOfDataFile(const std::string& path) {
    std::ifstream in(PathFromText(path), std::ios::binary);
    if (!in) return {};
    std::array<std::uint8_t, kDataFileProbeBytes> probe{};
    in.read(reinterpret_cast<char*>(probe.data()), probe.size());
    if (!LooksLikeDataFile(std::span(probe.data(), static_cast<std::size_t>(in.gcount())))) {
        return {};
    }
    in.clear();
    in.seekg(0);
    const DataFileLayout layout = ReadDataFileLayout([&in](std::span<std::uint8_t> into) {
        in.read(reinterpret_cast<char*>(into.data()), static_cast<std::streamsize>(into.size()));
        return static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount()));
    });
    std::vector<CsvFlightIdentity> flights;
    for (const FlightBlock& flight : layout.flights) {
        if (flight.flightLength == 0) continue;
        // The header and the byte after it: a header is whole only where the flight goes on.
        std::array<std::uint8_t, kFlightHeaderBytes + 1> bytes{};
        in.clear();
        in.seekg(static_cast<std::streamoff>(flight.start));
        in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
        const auto got = static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount()));
        FlightDecoder decoder(std::span<const std::uint8_t>(bytes.data(), got),
                              flight.flightLength);
        if (decoder.ReadHeader() && decoder.Header().xorChecksum == 0) {
            flights.push_back(IdentityOf(layout.values, decoder.Header()));
        }
    }
    return flights;
}

}  // namespace tarvex
