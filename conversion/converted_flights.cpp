#include "conversion/converted_flights.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>

#include "decoding/csv_line.h"
#include "decoding/csv_texts.h"
#include "decoding/data_file.h"
#include "decoding/flight_decoder.h"
#include "platform/failure_codes.h"
#include "platform/system.h"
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

// Two digits at text's front, removed from it.
bool TakeTwoDigits(std::string_view& text, std::uint8_t& into) {
    if (text.size() < 2 || text[0] < '0' || text[0] > '9' || text[1] < '0' || text[1] > '9') {
        return false;
    }
    into = static_cast<std::uint8_t>((text[0] - '0') * 10 + (text[1] - '0'));
    text.remove_prefix(2);
    return true;
}

// "03/15/99  14:02:36", wholly.
bool ReadStartText(std::string_view text, FlightIdentity& into) {
    auto separator = [&text](std::string_view wanted) {
        if (text.substr(0, wanted.size()) != wanted) return false;
        text.remove_prefix(wanted.size());
        return true;
    };
    return TakeTwoDigits(text, into.month) && separator("/") && TakeTwoDigits(text, into.day) &&
           separator("/") && TakeTwoDigits(text, into.year) && separator("  ") &&
           TakeTwoDigits(text, into.hour) && separator(":") && TakeTwoDigits(text, into.minute) &&
           separator(":") && TakeTwoDigits(text, into.second) && text.empty();
}

// "123AB  03/15/99  14:02:36": the number, the suffix letters, then the start.
bool ReadFlightText(std::string_view text, FlightIdentity& into) {
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, into.number);
    if (error != std::errc() || rest == text.data()) return false;
    while (rest != end && *rest >= 'A' && *rest <= 'Z') ++rest;
    std::string_view start(rest, static_cast<std::size_t>(end - rest));
    if (start.substr(0, 2) != "  ") return false;
    return ReadStartText(start.substr(2), into);
}

// The aircraft line's text as the data file gives it: the CSV file doubles its quotes.
std::string Unquoted(std::string_view field) {
    std::string text;
    for (std::size_t i = 0; i < field.size(); ++i) {
        text.push_back(field[i]);
        if (field[i] == '"' && i + 1 < field.size() && field[i + 1] == '"') ++i;
    }
    return text;
}

bool IsCsvFileName(const std::string& name) {
    if (name.size() < 5 || (name[0] != 'F' && name[0] != 'f')) return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c); });
    return extension == ".CSV";
}

// The stream reads without a buffer of its own, so that the system is asked for just the bytes
// wanted: a folder of hundreds of CSV files is checked by reading their first bytes only.
std::string FileHead(const std::filesystem::path& path) {
    std::string head(kCsvHeadBytes, '\0');
    std::ifstream in;
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(path, std::ios::binary);
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return head;
}

// A data file read by position, each read for just the bytes wanted (no block read ahead,
// which would cost more than a short file): its first bytes at once, which hold its header lines
// and the first flight's header, then each later flight's header on its own.
class DataFileBytes {
  public:
    DataFileBytes(FileSystem& files, Channel channel) : files_(files), channel_(channel) {
        head_.resize(kDataFileProbeBytes);
        std::size_t got = 0;
        if (files_.ReadAt(channel_, 0, head_.data(), head_.size(), got) != failure::kNone) got = 0;
        whole_ = got < head_.size();
        head_.resize(got);
    }
    std::span<const std::uint8_t> Head() const { return head_; }

    // The bytes from offset on into the front of into; how many there were (0 on a failure).
    std::size_t ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
        std::size_t got = 0;
        if (offset + into.size() <= head_.size() || whole_) {
            got = offset < head_.size() ? std::min<std::size_t>(into.size(), head_.size() - offset)
                                        : 0;
            std::copy_n(head_.data() + offset, got, into.data());
        } else if (files_.ReadAt(channel_, offset, into.data(), into.size(), got) !=
                   failure::kNone) {
            got = 0;
        }
        return got;
    }
    // The layout's reader: the file from its start on.
    std::size_t Next(std::span<std::uint8_t> into) {
        const std::size_t got = ReadAt(next_, into);
        next_ += got;
        return got;
    }

  private:
    FileSystem& files_;
    Channel channel_;
    std::vector<std::uint8_t> head_;
    std::uint64_t next_ = 0;
    bool whole_ = false;  // the head is the whole file (or all a failed read gave)
};

}  // namespace

std::optional<FlightIdentity> IdentityFromCsvHead(std::string_view head) {
    const std::vector<std::string_view> lines = HeadLines(head, kDurationLine + 1);
    if (lines.size() <= kDurationLine) return std::nullopt;
    const auto aircraft = Quoted(lines[kAircraftLine], kHeaderAircraft);
    const auto flight = Quoted(lines[kFlightLine], kHeaderFlight);
    const auto duration = Quoted(lines[kDurationLine], kHeaderDuration);
    if (!aircraft || !flight || !duration) return std::nullopt;
    // A finished duration reads "  1.50 Hours"; the placeholder is blank, a stopped run's says
    // "Interrupted".
    if (duration->find(" Hours") == std::string_view::npos) return std::nullopt;
    FlightIdentity identity;
    identity.aircraft = Unquoted(*aircraft);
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

std::vector<FlightIdentity> FlightsOfDataFile(FileSystem& files, Channel channel) {
    DataFileBytes file(files, channel);
    if (!LooksLikeDataFile(file.Head())) return {};
    const DataFileLayout layout =
        ReadDataFileLayout([&file](std::span<std::uint8_t> into) { return file.Next(into); });
    std::vector<FlightIdentity> flights;
    for (const FlightBlock& flight : layout.flights) {
        if (flight.flightLength == 0) continue;
        // The header and the byte after it: a header is whole only where the flight goes on.
        std::array<std::uint8_t, kFlightHeaderBytes + 1> bytes{};
        const std::size_t got = file.ReadAt(flight.start, bytes);
        FlightDecoder decoder(std::span<const std::uint8_t>(bytes.data(), got),
                              flight.flightLength);
        if (decoder.ReadHeader() && decoder.Header().xorChecksum == 0) {
            flights.push_back(IdentityOf(layout.values, decoder.Header()));
        }
    }
    return flights;
}

std::vector<FlightIdentity> FlightsOfDataFile(const std::string& path) {
    const std::unique_ptr<FileSystem> files = MakeSystemFileSystem();
    if (files->OpenForReading(Channel::Data, path) != failure::kNone) return {};
    std::vector<FlightIdentity> flights = FlightsOfDataFile(*files, Channel::Data);
    IgnoreFailure(files->Close(Channel::Data), "the file was only read");
    return flights;
}

}  // namespace tarvex
