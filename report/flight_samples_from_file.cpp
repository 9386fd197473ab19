#include "report/flight_samples_from_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <vector>

#include "decoding/tarvex_decoding.h"
#include "report/column_kinds.h"

namespace tarvex::report {

namespace {

// Only a regular file is opened: a folder fails in the middle of the read, and opening a FIFO
// would wait for a writer that may never come.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    using std::filesystem::file_type;
    std::error_code error;
    const file_type type = std::filesystem::status(path, error).type();
    if (type == file_type::not_found || type == file_type::none) {
        throw DataFileUnreadable("cannot be opened");
    }
    if (type != file_type::regular) throw DataFileUnreadable("is not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataFileUnreadable("cannot be opened");
    try {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (!in.bad()) return bytes;
    } catch (const std::ios_base::failure&) {
        // the stream library's way of saying a read failed
    }
    throw DataFileUnreadable("cannot be read");
}

// "GPH" from the CSV header's "     F/F GPH"; empty for a code without a unit.
std::string FuelUnitName(int fuelUnitCode) {
    const std::string text = FuelUnitText(fuelUnitCode);
    return text.substr(text.find_last_of(' ') + 1);
}

DataFileInfo FileInfoOf(const std::string& path, const DataFileLayout& layout) {
    const HeaderValues& values = layout.values;
    DataFileInfo info;
    info.fileName = std::filesystem::path(path).filename().string();
    info.aircraftId = values.aircraftId;
    info.monitorModel = values.monitorModel;
    info.monitorVersion = values.monitorVersion;
    info.twinEngine = values.useSecondChannelTable != 0;
    info.downloadMonth = values.downloadMonth;
    info.downloadDay = values.downloadDay;
    info.downloadYear = values.downloadYear;
    info.downloadHour = values.downloadHour;
    info.downloadMinute = values.downloadMinute;
    std::copy(values.alarmLimits.begin(), values.alarmLimits.end(), info.alarmLimits.begin());
    info.fuelUnit = FuelUnitName(values.fuelUnitCode);
    info.flightsListed = values.flightCount;
    info.badHeaderLines = layout.badHeaderLines;
    info.headerIncomplete = !layout.headerComplete;
    info.shorterThanDirectory = layout.headerComplete && layout.dataFileIncomplete;
    return info;
}

// Takes every sample line the decoder writes into the flight's samples, in the report's
// columns (the flight's columns in use but TIME).
class SampleTaker final : public FlightObserver {
  public:
    SampleTaker(const FlightColumns& columns, bool twinEngine, bool fuelInTenths,
                FlightSamples& flight)
        : flight_(flight) {
        for (std::size_t c = 1; c < kCsvColumns; ++c) {
            const CsvColumn& column = columns.columnTable[c];
            if (column.inUse == 0 || !IsSampleColumn(column.kind)) continue;
            const std::string& quoted = column.heading;
            const std::string heading =
                quoted.size() >= 2 ? quoted.substr(1, quoted.size() - 2) : quoted;
            flight_.columns.push_back(
                DescribeColumn(heading, column.kind, twinEngine, fuelInTenths));
            source_.push_back(c);
        }
        raw_.resize(source_.size());
        na_.resize(source_.size());
    }

    void OnBadRecord() override { ++flight_.damage.badRecords; }

    void OnSample(const Sample& sample) override {
        for (std::size_t i = 0; i < source_.size(); ++i) {
            const CsvColumn& column = sample.columns.columnTable[source_[i]];
            raw_[i] = column.value;
            na_[i] = column.notAvailable != 0 ? 1 : 0;
        }
        flight_.AddSample(raw_.data(), na_.data());
    }

  private:
    FlightSamples& flight_;
    std::vector<std::size_t> source_;
    std::vector<std::int32_t> raw_;
    std::vector<std::uint8_t> na_;
};

void TakeFlightStart(const FlightHeader& header, FlightSamples& flight) {
    flight.number = header.flightNumber;
    flight.month = header.flightMonth;
    flight.day = header.flightDay;
    flight.year = header.flightYear;
    flight.start = {header.flightHour, header.flightMinute, header.flightSecond};
    flight.engineUnit = *header.EngTempUnit();
    flight.oatUnit = *header.OatTempUnit();
}

FlightSamples DecodeFlight(const HeaderValues& values, const FlightBlock& block,
                           std::size_t index) {
    FlightSamples flight;
    flight.index = static_cast<int>(index);
    flight.damage.bytesMissing =
        block.loaded.size() < std::min<std::uint32_t>(block.flightLength, kFlightBytesHeld);
    FlightDecoder decoder(block.loaded, block.flightLength);
    if (!decoder.ReadHeader()) {
        flight.damage.endedInsideHeader = true;
        return flight;
    }
    if (decoder.Header().xorChecksum != 0) {
        flight.damage.badHeader = true;
        flight.damage.headerResidue = decoder.Header().xorChecksum;
        return flight;
    }
    TakeFlightStart(decoder.Header(), flight);
    decoder.SelectColumns(values.Table(), values.fuelFlowFormat);
    SampleTaker taker(decoder.Columns(), values.useSecondChannelTable != 0,
                      values.fuelFlowFormat == 0, flight);
    switch (decoder.DecodeRecords(nullptr, taker)) {
        case FlightEnd::Ended:
            break;
        case FlightEnd::LineLimit:
            flight.damage.lineLimit = true;
            break;
        case FlightEnd::CutShort:
            flight.damage.endedInsideRecord = true;
            break;
        case FlightEnd::Overrun:
            flight.damage.overrun = true;
            break;
    }
    return flight;
}

}  // namespace

DataFileInfo DecodeDataFile(const std::string& path, DataFileSink& sink) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path);
    if (!LooksLikeDataFile(bytes)) throw DataFileUnreadable("not a data file");
    const DataFileLayout layout = ReadDataFileLayout(bytes);
    DataFileInfo info = FileInfoOf(path, layout);
    sink.TakeHeader(info);
    for (std::size_t i = 0; i < layout.flights.size(); ++i) {
        const FlightBlock& block = layout.flights[i];
        if (block.flightLength == 0) continue;
        // Not a byte of this flight or the ones after it is in the file.
        if (block.loaded.empty()) break;
        sink.TakeFlight(DecodeFlight(layout.values, block, i));
    }
    return info;
}

}  // namespace tarvex::report
