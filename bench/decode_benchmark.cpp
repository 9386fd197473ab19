// Decoding a full-size flight into CSV in memory, against copying the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <span>

#include "decoding/tarvex_decoding.h"
#include "sample/flight_encoder.h"

namespace tarvex {
namespace {

// A six-cylinder flight with fuel flow, RPM and MAP: every EGT wanders a few degrees per
// sample, CHTs and the rest move now and then, and some samples repeat the one before.
constexpr std::uint32_t kConfig = 1U | 0xFCU | 0x1F800U | (1U << 20) | (1U << 25) | (1U << 26) |
                                  (1U << 27) | (1U << 28) | (1U << 30);

std::string GenerateFlight() {
    sample::SampleEncoder encoder(false, kConfig);
    std::string flight = sample::FlightHeaderBytes({.flightNumber = 321, .config = kConfig});
    sample::SampleEncoder::Columns v = encoder.Current();
    for (int c : {2, 3, 4, 5, 6, 7}) v[c] = 1350 + 10 * c;
    for (int c : {11, 12, 13, 14, 15, 16}) v[c] = 330 + c;
    v[22] = 180;
    v[25] = 59;
    v[28] = 141;
    v[29] = 98;
    v[31] = 2400;
    v[32] = 245;
    v[33] = 65;
    v[35] = 0;
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> step(-4, 4);
    std::uniform_int_distribution<int> percent(0, 99);
    while (true) {
        for (int c : {2, 3, 4, 5, 6, 7}) *v[c] += step(random);
        for (int c : {11, 12, 13, 14, 15, 16, 22, 25, 28, 29, 31, 32, 33}) {
            if (percent(random) < 20) *v[c] += step(random) / 2;
        }
        const auto repeat =
            static_cast<std::uint8_t>(percent(random) < 15 ? 1 + percent(random) % 3 : 0);
        std::string record = encoder.Encode(v, repeat);
        if (flight.size() + record.size() > kFlightBytesHeld) break;
        flight += record;
    }
    return flight;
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
