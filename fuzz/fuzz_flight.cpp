// One flight's bytes (flight header and records) through the decoding library's flight decoder
// and CSV writers, behind a fixed, valid header section, with no screen or files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "decoding/data_file.h"
#include "generator/flight_encoder.h"

namespace {

// Every sample the decoder tells of must be one it counts, in order.
struct SampleCheck final : tarvex::FlightObserver {
    std::uint16_t samples = 0;
    void OnSample(const tarvex::Sample& sample) override {
        if (sample.sampleNumber != ++samples) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarvex::sample::HeaderLine;
    if (size < 2) return 0;
    // The first byte chooses the channel table; the rest is the flight, cut to an even length.
    const bool twin = (data[0] & 1) != 0;
    std::string flight(reinterpret_cast<const char*>(data + 1), (size - 1) & ~std::size_t{1});
    const std::string file = HeaderLine("U,FUZZ") +
                             HeaderLine("F," + std::to_string(data[0] >> 1)) +
                             HeaderLine(twin ? "C,760,0,0,0,1" : "C,700,0,0,0,1") +
                             HeaderLine("D,1," + std::to_string(flight.size() / 2)) +
                             HeaderLine("L") + flight + HeaderLine("E");
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
    const tarvex::DataFileLayout layout = tarvex::ReadDataFileLayout(bytes);
    if (!layout.headerComplete || layout.flights.size() != 1) std::abort();
    const tarvex::FlightBlock& block = layout.flights[0];
    tarvex::FlightDecoder decoder(block.loaded, block.flightLength);
    tarvex::StringSink csv;
    SampleCheck check;
    const tarvex::FlightResult result = tarvex::DecodeFlightToCsv(
        decoder, layout.values, tarvex::CsvHeaderFieldsOf(layout.values, 1, 1, 2000, ""), csv,
        check);
    if (result.sampleCount != check.samples) std::abort();
    if (result.headerPassed != (csv.Bytes().size() > 0)) std::abort();
    return 0;
}
