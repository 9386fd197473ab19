// Decoding a full-size flight into CSV in memory, against copying the same number of bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "decompress/flight_header.h"
#include "platform/console_memory.h"
#include "platform/serial_fake.h"
#include "records/byte_reader.h"
#include "records/channel_table.h"
#include "records/csv_header.h"
#include "records/csv_line.h"
#include "records/record_decode.h"
#include "sample/flight_encoder.h"
#include "sample/record_loop.h"
#include "shell/program_state.h"

namespace tarvex {
namespace {

// A file system whose CSV channel only gathers bytes, so that the time is the decoder's.
class GatheringFileSystem final : public FileSystem {
  public:
    std::string csv;

    std::uint16_t OpenForReading(Channel, const std::string&) override { return 53; }
    std::uint16_t Read(Channel, std::uint8_t*, std::size_t, std::size_t& got) override {
        got = 0;
        return 0;
    }
    std::uint16_t CreateNew(Channel, const std::string&) override {
        csv.clear();
        position_ = 0;
        return 0;
    }
    std::uint16_t Write(Channel, const std::uint8_t* bytes, std::size_t count) override {
        if (position_ == csv.size()) {
            csv.append(reinterpret_cast<const char*>(bytes), count);
        } else {
            csv.replace(position_, count, reinterpret_cast<const char*>(bytes), count);
        }
        position_ += count;
        return 0;
    }
    std::uint16_t WritePosition(Channel, std::int64_t& position) override {
        position = static_cast<std::int64_t>(position_);
        return 0;
    }
    std::uint16_t MoveWritePosition(Channel, std::int64_t position) override {
        position_ = static_cast<std::size_t>(position);
        return 0;
    }
    std::uint16_t SyncToDisk(Channel) override { return 0; }
    std::uint16_t Close(Channel) override {
        position_ = csv.size();
        return 0;
    }
    std::uint16_t Delete(const std::string&) override { return 0; }
    std::uint16_t ReplaceWhole(const std::string&, const std::string&) override { return 0; }
    std::uint16_t ListDataFiles(std::vector<std::string>& names) override {
        names.clear();
        return 0;
    }
    void CloseAll() override {}

  private:
    std::size_t position_ = 0;
};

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

struct Decoder {
    MemoryConsole console;
    GatheringFileSystem files;
    FakeClock clock;
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
    ProgramState ps{platform};

    explicit Decoder(const std::string& flight) {
        SetStartingValues(ps);
        LoadChannelTable(ps);
        ps.flightLength = static_cast<std::uint32_t>(flight.size());
        for (std::size_t b = 0; b < kFlightBufferCount; ++b) {
            const std::size_t base = std::min(b * kFlightBufferSize, flight.size());
            const std::size_t size = std::min(kFlightBufferSize, flight.size() - base);
            ps.flightBuffer[b].assign(flight.data() + base, flight.data() + base + size);
            ps.bufferLength[b] = static_cast<std::uint16_t>(size);
        }
    }

    void ReadRecords() {
        do {
            sample::TakeRecord(ps, WriteSampleLines);
        } while (ps.endOfFlight == 0);
    }

    void DecodeFlight() {
        StartByteReader(ps);
        ReadFlightHeader(ps);
        TakeFlightStart(ps);
        SelectFlightColumns(ps);
        ps.csvFileOpen = files.CreateNew(Channel::Csv, "F00321.CSV") == 0;
        WriteCsvHeader(ps);
        ps.sampleCount = 0;
        ReadRecords();
        FinishCsvFile(ps);
    }
};

const std::string& Flight() {
    static const std::string flight = GenerateFlight();
    return flight;
}

void BM_DecodeFlightToCsv(benchmark::State& state) {
    Decoder decoder(Flight());
    decoder.files.csv.reserve(16U << 20);
    for (auto _ : state) {
        decoder.DecodeFlight();
        benchmark::DoNotOptimize(decoder.files.csv.data());
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * decoder.files.csv.size()));
    state.counters["flight_bytes"] = static_cast<double>(Flight().size());
    state.counters["csv_bytes"] = static_cast<double>(decoder.files.csv.size());
    state.counters["lines"] = decoder.ps.sampleCount;
}
BENCHMARK(BM_DecodeFlightToCsv)->Unit(benchmark::kMicrosecond);

// The same number of bytes as the CSV, copied once.
void BM_CopyCsvSize(benchmark::State& state) {
    Decoder decoder(Flight());
    decoder.DecodeFlight();
    const std::string source = decoder.files.csv;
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
