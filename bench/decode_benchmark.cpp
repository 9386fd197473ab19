// Decoding a full-size flight into CSV in memory, against copying the same number of bytes. It
// leaves out the screen rows, the file layer and the kernel: scripts/bench-convert.sh times
// the whole program.
#include <benchmark/benchmark.h>

#include <cstring>
#include <span>

#include "decoding/tarvex_decoding.h"
#include "generator/data_file_generator.h"

namespace tarvex {
namespace {

// The first flight of the file scripts/bench-convert.sh converts (tarvex-sample --flights 129
// --bytes-per-flight 130000 --seed 1): the same shape of records and lines as that file.
std::string GenerateFlight() {
    sample::GeneratorOptions options;
    options.flights = 1;
    options.bytesPerFlight = 130000;
    options.seed = 1;
    const std::string file = sample::GenerateDataFile(options);
    const DataFileLayout layout = ReadDataFileLayout(
        std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    const auto& flight = layout.flights.front().loaded;
    return std::string(reinterpret_cast<const char*>(flight.data()), flight.size());
}

// One flight through the library's record loop into memory, as the de-compress run decodes
// it (without its screen).
struct Decoder final : FlightObserver {
    const std::string& flight;
    HeaderValues values;
    StringSink csv;
    std::uint16_t lines = 0;

    explicit Decoder(const std::string& bytes) : flight(bytes) {}

    void DecodeFlight() {
        csv.Clear();
        FlightDecoder decoder(
            std::span(reinterpret_cast<const std::uint8_t*>(flight.data()), flight.size()),
            static_cast<std::uint32_t>(flight.size()));
        lines = DecodeFlightToCsv(decoder, values, CsvHeaderFieldsOf(values, 3, 15, 1999, ""), csv,
                                  *this)
                    .sampleCount;
    }
};

const std::string& Flight() {
    static const std::string flight = GenerateFlight();
    return flight;
}

void BM_DecodeFlightToCsv(benchmark::State& state) {
    Decoder decoder(Flight());
    decoder.csv.Reserve(16U << 20);
    for (auto _ : state) {
        decoder.DecodeFlight();
        benchmark::DoNotOptimize(decoder.csv.Bytes().data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * decoder.csv.Bytes().size()));
    state.counters["flight_bytes"] = static_cast<double>(Flight().size());
    state.counters["csv_bytes"] = static_cast<double>(decoder.csv.Bytes().size());
    state.counters["lines"] = decoder.lines;
    state.counters["ns_per_line"] = benchmark::Counter(
        static_cast<double>(decoder.lines) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DecodeFlightToCsv)->Unit(benchmark::kMicrosecond);

// The same number of bytes as the CSV, copied once.
void BM_CopyCsvSize(benchmark::State& state) {
    Decoder decoder(Flight());
    decoder.DecodeFlight();
    const std::string source = decoder.csv.Bytes();
    std::string target(source.size(), '\0');
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_CopyCsvSize)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarvex

BENCHMARK_MAIN();
