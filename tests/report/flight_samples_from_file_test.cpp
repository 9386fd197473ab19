#include "report/flight_samples_from_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>

#include "decoding/byte_reader.h"
#include "encoded_file.h"
#include "generator/flight_encoder.h"
#include "report/flight_statistics.h"
#include "support/limited_threads.h"
#include "support/process_memory.h"

namespace tarvex::report {
namespace {

using sample::SampleEncoder;
using tarvex::testing::PeakResidentKilobytes;

constexpr std::uint32_t kFahrenheit = 1U << 28;
// BAT, E1, E2, C1..C3, OIL.
constexpr std::uint32_t kSingleConfig =
    1U | 1U << 2 | 1U << 3 | 1U << 11 | 1U << 12 | 1U << 13 | 1U << 20 | kFahrenheit;
// Single-engine columns: E1 2, E2 3, C1..C3 11..13, OIL 22, BAT 28.
constexpr int kE2 = 3, kC3 = 13;

struct Sample {
    // nullopt encodes the sample as not available; a twin block does not use this field.
    std::optional<int> e2;
    int c3;
};

// A flight's block: header and one record per sample (E1 1400, C1 380, C2 390, OIL 180,
// BAT 14.0 V throughout).
std::string Block(bool twin, std::uint32_t config, std::uint16_t number,
                  const std::vector<Sample>& samples) {
    sample::FlightStart start;
    start.flightNumber = number;
    start.config = config;
    start.month = 6;
    start.day = 2;
    start.year = 103;
    start.hour = 9;
    start.minute = 15;
    std::string block = sample::FlightHeaderBytes(start);
    SampleEncoder encoder(twin, config);
    for (const Sample& s : samples) {
        SampleEncoder::Columns wanted = encoder.Current();
        for (int c = 0; c < 50; ++c) {
            // Each column in use gets a value first, so one that is not set by name below reads
            // 300 instead of keeping the encoder's current state.
            if (encoder.InUse(c)) wanted[c] = 300;
        }
        if (!twin) {
            wanted[2] = 1400;
            wanted[kE2] = s.e2;
            wanted[11] = 380;
            wanted[12] = 390;
            wanted[kC3] = s.c3;
            wanted[22] = 180;
            wanted[28] = 140;
        } else {
            wanted[2] = 1400;   // LE1
            wanted[24] = 1300;  // RE1
            wanted[8] = 380;    // LC1
            wanted[30] = s.c3;  // RC1
            wanted[47] = 140;   // BAT
        }
        block += encoder.Encode(wanted);
        // The expected sample counts, and the cuts made from a block's end, rely on each sample
        // taking exactly one record.
        EXPECT_EQ(encoder.LastRecordCount(), 1);
    }
    // A data file holds whole 16-bit words: a record of odd length that changes nothing (one
    // byte at position 3.7, a channel neither table shows here) evens the block.
    testing::EvenOut(block);
    return block;
}

std::string DataFile(bool twin, const std::vector<std::string>& blocks) {
    // The model is the one header field that differs between the two kinds of file: 760 is read as
    // a twin, 700 as a single.
    return testing::DataFileOf(sample::HeaderLine("A,155,125,100,415,60,1650,230,90"),
                               twin ? "760" : "700", blocks);
}

struct Collected final : DataFileSink {
    DataFileInfo header;
    std::vector<FlightSamples> flights;
    void TakeHeader(const DataFileInfo& info) override { header = info; }
    // The flight is passed by reference, so it is copied to be kept after the call.
    void TakeFlight(FlightSamples& flight, std::size_t) override { flights.push_back(flight); }
};

class DecodeDataFileTest : public ::testing::Test {
  protected:
    Collected Decode(const std::string& bytes) {
        {
            std::ofstream out(path_, std::ios::binary);
            out << bytes;
        }
        Collected collected;
        DecodeDataFile(path_.string(), collected);
        return collected;
    }
    Collected DecodeWith(const std::string& bytes, unsigned workers, ThreadStarter& threads) {
        {
            std::ofstream out(path_, std::ios::binary);
            out << bytes;
        }
        Collected collected;
        DataFileDecoder decoder(workers, &threads);
        decoder.Decode(path_.string(), collected);
        return collected;
    }
    void TearDown() override { std::filesystem::remove(path_); }

  private:
    // The process id keeps test processes that run at the same time from overwriting each other's
    // file.
    std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                  ("tarvex-report-test-" + std::to_string(::getpid()) + ".DAT");
};

std::size_t ColumnOf(const FlightSamples& f, const std::string& heading) {
    for (std::size_t c = 0; c < f.columns.size(); ++c) {
        if (f.columns[c].heading == heading) return c;
    }
    // The failure does not stop the test: the caller goes on with column 0, so later mismatches
    // may follow from this one.
    ADD_FAILURE() << "no column " << heading;
    return 0;
}

TEST_F(DecodeDataFileTest, DecodesSamplesWithGapsAndDamagedFlights) {
    // Flight 1: C3 beyond 415 for exactly three samples, E2 not available for two.
    const std::string good = Block(false, kSingleConfig, 21,
                                   {{1380, 400},
                                    {1385, 416},
                                    {std::nullopt, 420},
                                    {std::nullopt, 430},
                                    {1390, 410},
                                    {1391, 400}});
    std::string badHeader = Block(false, kSingleConfig, 22, {{1380, 400}, {1380, 400}});
    // The bits are flipped after the header's check was computed. The decoder is expected to
    // report the same bits, 0x17, as the residue.
    badHeader[1] ^= 0x17;
    // Flight 3 ends inside its third record (cut to an even length).
    std::string cut = Block(false, kSingleConfig, 23, {{1380, 400}, {1380, 401}, {1380, 402}});
    cut.resize(cut.size() - 10);
    const Collected got = Decode(DataFile(false, {good, badHeader, cut}));

    EXPECT_EQ(got.header.aircraftId, "N4471T");
    EXPECT_EQ(got.header.alarmLimits[kChi], 415);
    EXPECT_EQ(got.header.fuelUnit, "GPH");
    EXPECT_FALSE(got.header.twinEngine);
    // Damaged flights count as well: each of the three directory lines must lead to one delivered
    // flight.
    EXPECT_EQ(got.header.flightsListed, 3);
    ASSERT_EQ(got.flights.size(), 3U);

    const FlightSamples& f = got.flights[0];
    EXPECT_EQ(f.number, 21);
    EXPECT_EQ(f.start.hour, 9);
    EXPECT_EQ(f.start.minute, 15);
    EXPECT_EQ(f.engineUnit, 'F');
    ASSERT_EQ(f.SampleCount(), 6U);
    EXPECT_FALSE(f.damage.Any());
    const std::size_t e2 = ColumnOf(f, "E2");
    const std::size_t c3 = ColumnOf(f, "C3");
    const std::size_t bat = ColumnOf(f, "BAT");
    EXPECT_EQ(f.columns[c3].quantity, Quantity::kCht);
    EXPECT_EQ(f.columns[c3].cylinder, 3);
    EXPECT_TRUE(f.columns[bat].tenths);
    EXPECT_TRUE(f.Available(1, e2));
    // Samples count from 0, so the two gaps in the list above are samples 2 and 3, and 1390 is
    // sample 4.
    EXPECT_FALSE(f.Available(2, e2));
    EXPECT_FALSE(f.Available(3, e2));
    EXPECT_EQ(f.Value(4, e2), 1390);
    EXPECT_EQ(f.Value(3, c3), 430);
    const FlightStatistics stats = ComputeFlightStatistics(f, got.header.alarmLimits);
    // 416, 420 and 430 are beyond 415; 410 ends the run.
    EXPECT_EQ(stats.samplesBeyond[kChi], 3U);
    EXPECT_EQ(stats.engines[0].chtHigh.raw, 430);
    EXPECT_EQ(stats.engines[0].chtHigh.cylinder, 3);
    EXPECT_DOUBLE_EQ(stats.voltsLow.value, 14.0);

    EXPECT_TRUE(got.flights[1].damage.badHeader);
    EXPECT_EQ(got.flights[1].damage.headerResidue, 0x17);
    // A failed header check drops the samples too, although the records behind it were left
    // intact.
    EXPECT_EQ(got.flights[1].SampleCount(), 0U);

    EXPECT_TRUE(got.flights[2].damage.endedInsideRecord);
    EXPECT_EQ(got.flights[2].number, 23);
    EXPECT_EQ(got.flights[2].SampleCount(), 2U);
}

TEST_F(DecodeDataFileTest, ATwinFileGivesEachEngineItsColumns) {
    // One sensor bit shows the column of both engines: bit 2 gives LE1 and RE1, bit 11 gives LC1
    // and RC1.
    const std::uint32_t config = 1U | 1U << 2 | 1U << 11 | kFahrenheit;
    const Collected got =
        Decode(DataFile(true, {Block(true, config, 5, {{1, 416}, {1, 417}, {1, 400}})}));
    EXPECT_TRUE(got.header.twinEngine);
    ASSERT_EQ(got.flights.size(), 1U);
    const FlightSamples& f = got.flights[0];
    EXPECT_EQ(f.columns[ColumnOf(f, "LC1")].side, EngineSide::kLeft);
    EXPECT_EQ(f.columns[ColumnOf(f, "RC1")].side, EngineSide::kRight);
    EXPECT_EQ(f.columns[ColumnOf(f, "BAT")].side, EngineSide::kAircraft);
    const FlightStatistics stats = ComputeFlightStatistics(f, got.header.alarmLimits);
    ASSERT_EQ(stats.engines.size(), 2U);
    // LC1 stays at 380 throughout, so the right engine's 416 and 417 must not be counted for the
    // left.
    EXPECT_EQ(stats.engines[0].samplesBeyond[kChi], 0U);
    EXPECT_EQ(stats.engines[1].samplesBeyond[kChi], 2U);
    EXPECT_EQ(stats.engines[1].chtHigh.raw, 417);
    EXPECT_EQ(stats.engines[0].egtHigh.raw, 1400);
    EXPECT_EQ(stats.engines[1].egtHigh.raw, 1300);
}

// One sample, then `records` records that change nothing and each repeat the sample before
// them `repeat` times.
std::string FirstSample() {
    return Block(false, kSingleConfig, 30, {{1380, 400}});
}

std::string RepeatingBlock(int records, std::uint8_t repeat) {
    std::string block = FirstSample();
    // With no presence bits and no values the record changes no channel; it stands for `repeat`
    // lines plus its own.
    sample::RawRecord same;
    same.repeatCount = repeat;
    const std::string bytes = sample::RecordBytes(same);
    for (int i = 0; i < records; ++i) block += bytes;
    return block;
}

TEST_F(DecodeDataFileTest, TellsHowEachFlightEnded) {
    const std::string two = Block(false, kSingleConfig, 31, {{1380, 400}, {1380, 401}});
    // The first block's lines: its sample, and the record that evens its length if it has one.
    const std::size_t firstLines =
        Decode(DataFile(false, {FirstSample()})).flights[0].SampleCount();
    std::string shortFile = DataFile(false, {two, two});
    // Cuts off the closing line, the whole second block and the last six bytes of the first. The
    // directory lines are untouched and still list two flights.
    shortFile.resize(shortFile.find("$E") - two.size() - 6);
    struct Case {
        const char* name;
        std::string file;
        std::size_t flights;
        std::size_t samples;
        FlightDamage damage;
        bool shorterThanDirectory;
    };
    // Each record of the first case stands for 256 lines, so 65,000 is passed inside the 254th:
    // its repeats stop at 65,001 and its own line makes 65,002. In the second, 33,000 records take
    // 132,000 bytes, more than is held, and the integer division drops the record that does not
    // fit whole.
    const Case cases[] = {
        // Of 1 + 300 * 256 lines, the record whose repeats pass 65,000 still writes its own.
        {"line limit",
         DataFile(false, {RepeatingBlock(300, 255)}),
         1,
         65002,
         {.lineLimit = true},
         false},
        // 4 bytes a record, far below the line limit: the records that end before the 130,800th
        // byte, the last the four buffers hold, are kept.
        {"overrun",
         DataFile(false, {RepeatingBlock(33000, 0)}),
         1,
         firstLines + (kFlightBytesHeld - 1 - FirstSample().size()) / 4,
         {.overrun = true},
         false},
        {"inside the header",
         DataFile(false, {two.substr(0, 10)}),
         1,
         0,
         {.endedInsideHeader = true},
         false},
        // The file ends in the first flight's last record; of the second nothing is there.
        {"file shorter than its directory",
         shortFile,
         1,
         1,
         {.endedInsideRecord = true, .bytesMissing = true},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Collected got = Decode(c.file);
        EXPECT_EQ(got.header.shorterThanDirectory, c.shorterThanDirectory);
        // Stops the test before flights[0] is read from an empty list; the cases after it then do
        // not run.
        ASSERT_EQ(got.flights.size(), c.flights);
        const FlightDamage& d = got.flights[0].damage;
        EXPECT_EQ(got.flights[0].SampleCount(), c.samples);
        EXPECT_EQ(d.lineLimit, c.damage.lineLimit);
        EXPECT_EQ(d.overrun, c.damage.overrun);
        EXPECT_EQ(d.endedInsideHeader, c.damage.endedInsideHeader);
        EXPECT_EQ(d.endedInsideRecord, c.damage.endedInsideRecord);
        EXPECT_EQ(d.bytesMissing, c.damage.bytesMissing);
        // A record cut short is reported by its own flag and is not counted as a bad one.
        EXPECT_EQ(d.badRecords, 0);
    }
}

TEST_F(DecodeDataFileTest, AFileThatCannotBeOpenedOrIsNoFileIsReported) {
    // The second path exists but is a directory, so a check for existence alone would not be
    // enough.
    for (const std::string& path :
         {std::string("/nonexistent/R000000.DAT"), ::testing::TempDir()}) {
        Collected sink;
        EXPECT_THROW(DecodeDataFile(path, sink), DataFileUnreadable) << path;
    }
}

// A folder of many files starts each slot's thread once, not one per flight; a file whose
// decoding fails midway leaves the threads to decode the next file whole.
TEST_F(DecodeDataFileTest, OneDecoderKeepsItsThreadsFromFileToFile) {
    struct FailsOnFlight final : DataFileSink {
        int failOn;
        std::vector<int> numbers;
        explicit FailsOnFlight(int n) : failOn(n) {}
        void TakeHeader(const DataFileInfo&) override {}
        void PrepareFlight(const FlightSamples& f, std::size_t) override {
            if (f.number == failOn) throw DataFileUnreadable("refused by the test");
        }
        void TakeFlight(FlightSamples& f, std::size_t) override { numbers.push_back(f.number); }
    };
    std::vector<std::string> blocks;
    for (std::uint16_t n = 1; n <= 9; ++n) {
        blocks.push_back(Block(false, kSingleConfig, n, std::vector<Sample>(n, Sample{1380, 400})));
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tarvex-report-threads-" + std::to_string(::getpid()) + ".DAT");
    std::ofstream(path, std::ios::binary) << DataFile(false, blocks);
    tarvex::testing::LimitedThreads threads(100);
    DataFileDecoder decoder(3, &threads);
    for (const int failOn : {0, 5, 0, 0}) {
        SCOPED_TRACE(failOn);
        FailsOnFlight sink(failOn);
        if (failOn != 0) {
            EXPECT_THROW(decoder.Decode(path.string(), sink), DataFileUnreadable);
            EXPECT_LT(sink.numbers.size(), 5U);
            continue;
        }
        decoder.Decode(path.string(), sink);
        EXPECT_EQ(sink.numbers, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    EXPECT_EQ(threads.Started(), 3U);
    std::filesystem::remove(path);
}

// A flight slow to prepare holds up only its own thread: a free one goes on with the flights
// after it (here the first waits for the third), and the sink still takes them in order.
TEST_F(DecodeDataFileTest, ASlowFlightHoldsUpOnlyItsOwnThread) {
    struct WaitsForALaterFlight final : DataFileSink {
        std::mutex mutex;
        std::condition_variable changed;
        bool laterPrepared = false;
        bool released = false;
        std::vector<int> numbers;
        void TakeHeader(const DataFileInfo&) override {}
        void PrepareFlight(const FlightSamples& f, std::size_t) override {
            std::unique_lock<std::mutex> hold(mutex);
            if (f.number == 3) {
                laterPrepared = true;
                changed.notify_all();
            }
            // Bounded, so that a decoder holding the third back fails the test instead of
            // never ending.
            if (f.number == 1) {
                released = changed.wait_for(hold, std::chrono::seconds(10),
                                            [this] { return laterPrepared; });
            }
        }
        void TakeFlight(FlightSamples& f, std::size_t) override { numbers.push_back(f.number); }
    };
    std::vector<std::string> blocks;
    for (std::uint16_t n = 1; n <= 6; ++n) {
        blocks.push_back(Block(false, kSingleConfig, n, std::vector<Sample>(n, Sample{1380, 400})));
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tarvex-report-slow-" + std::to_string(::getpid()) + ".DAT");
    std::ofstream(path, std::ios::binary) << DataFile(false, blocks);
    DataFileDecoder decoder(2);
    EXPECT_GT(decoder.SlotCount(), 2U);
    WaitsForALaterFlight sink;
    decoder.Decode(path.string(), sink);
    EXPECT_TRUE(sink.released);
    EXPECT_EQ(sink.numbers, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    std::filesystem::remove(path);
}

// Several files through one decoder: the slots go on from one file's flights to the next's,
// yet every sink sees its header, then its flights in order, once the files before it are
// done; a file that cannot be read is named after every flight before it is taken.
TEST_F(DecodeDataFileTest, SeveralFilesComeInOrderWithTheirHeadersBetween) {
    struct Recorder final : DataFileSink {
        std::size_t file;
        std::vector<std::string>& events;
        bool seen = false;
        bool preparedBeforeSeen = false;
        Recorder(std::size_t f, std::vector<std::string>& e) : file(f), events(e) {}
        void SeeHeader(const DataFileInfo&) override { seen = true; }
        void TakeHeader(const DataFileInfo& info) override {
            events.push_back("H" + std::to_string(file) + ":" + std::to_string(info.flightsListed));
        }
        bool Wanted(std::size_t index) const override { return file != 1 || index == 4; }
        void PrepareFlight(const FlightSamples&, std::size_t) override {
            preparedBeforeSeen |= !seen;
        }
        void TakeFlight(FlightSamples& f, std::size_t) override {
            events.push_back(std::to_string(file) + "." + std::to_string(f.number));
        }
    };
    std::vector<std::string> paths;
    for (std::uint16_t flights : {7, 5, 2, 9}) {
        std::vector<std::string> blocks;
        for (std::uint16_t n = 1; n <= flights; ++n) {
            blocks.push_back(
                Block(false, kSingleConfig, n, std::vector<Sample>(n, Sample{1380, 400})));
        }
        paths.push_back((std::filesystem::temp_directory_path() /
                         ("tarvex-report-files-" + std::to_string(::getpid()) + "-" +
                          std::to_string(paths.size()) + ".DAT"))
                            .string());
        std::ofstream(paths.back(), std::ios::binary) << DataFile(false, blocks);
    }
    std::vector<std::string> expected;
    for (std::size_t f = 0; f < paths.size(); ++f) {
        const int flights[] = {7, 5, 2, 9};
        expected.push_back("H" + std::to_string(f) + ":" + std::to_string(flights[f]));
        for (int n = 1; n <= flights[f]; ++n) {
            if (f != 1 || n == 5) expected.push_back(std::to_string(f) + "." + std::to_string(n));
        }
    }
    DataFileDecoder decoder(3);
    for (const bool missing : {false, true}) {
        SCOPED_TRACE(missing);
        std::vector<std::string> names = paths;
        if (missing) names[2] += ".gone";
        std::vector<std::string> events;
        std::vector<std::unique_ptr<Recorder>> sinks;
        for (std::size_t f = 0; f < names.size(); ++f) {
            sinks.push_back(std::make_unique<Recorder>(f, events));
        }
        auto sinkOf = [&sinks](std::size_t f) -> DataFileSink& { return *sinks[f]; };
        if (!missing) {
            EXPECT_EQ(decoder.DecodeFiles(names, sinkOf).size(), names.size());
            EXPECT_EQ(events, expected);
        } else {
            try {
                decoder.DecodeFiles(names, sinkOf);
                ADD_FAILURE() << "no failure";
            } catch (const DataFileUnreadableAt& e) {
                EXPECT_EQ(e.file, 2U);
            }
            EXPECT_EQ(events, std::vector<std::string>(expected.begin(), expected.begin() + 10));
        }
        for (const auto& sink : sinks) EXPECT_FALSE(sink->preparedBeforeSeen);
    }
    for (const std::string& path : paths) std::filesystem::remove(path);
}

// A system that gives fewer threads than there are workers, or none: each flight whose
// thread is refused is decoded on the caller, and the flights come as one worker gives them.
TEST_F(DecodeDataFileTest, ThreadsTheSystemRefusesLeaveTheFlightsAsOneWorkerGivesThem) {
    std::vector<std::string> blocks;
    for (std::uint16_t n = 1; n <= 9; ++n) {
        std::vector<Sample> samples(n * 3, Sample{1380, 400 + n});
        blocks.push_back(Block(false, kSingleConfig, n, samples));
    }
    const std::string file = DataFile(false, blocks);
    const Collected one = Decode(file);
    ASSERT_EQ(one.flights.size(), 9U);
    for (const std::size_t allowed : {std::size_t{0}, std::size_t{2}}) {
        SCOPED_TRACE(allowed);
        tarvex::testing::LimitedThreads threads(allowed);
        const Collected got = DecodeWith(file, 4, threads);
        EXPECT_GT(threads.Refused(), 0U);
        ASSERT_EQ(got.flights.size(), one.flights.size());
        for (std::size_t i = 0; i < one.flights.size(); ++i) {
            EXPECT_EQ(got.flights[i].number, one.flights[i].number);
            EXPECT_EQ(got.flights[i].SampleCount(), one.flights[i].SampleCount());
            EXPECT_EQ(got.flights[i].bytesHash, one.flights[i].bytesHash);
        }
    }
}

// Neither a large file of another kind nor a header line that never ends is held to find out
// what it is: another file is refused on its first bytes, and the endless line read past.
TEST_F(DecodeDataFileTest, NoHeaderIsHeldWholeWhateverTheFileHolds) {
    constexpr std::size_t kFileBytes = std::size_t{64} << 20;
    struct Case {
        const char* name;
        std::string start;
        bool dataFile;
    };
    const Case cases[] = {
        {"no data file", "", false},
        {"a line that never ends", sample::HeaderLine("U,N1") + "$C,", true},
    };
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("tarvex-report-large-" + std::to_string(::getpid()) + ".DAT");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(path, std::ios::binary);
            out << c.start;
            const std::string piece(std::size_t{1} << 20, 'x');
            for (std::size_t n = 0; n < kFileBytes / piece.size(); ++n) out << piece;
        }
        Collected sink;
        const long before = PeakResidentKilobytes();
        if (c.dataFile) {
            DecodeDataFile(path.string(), sink);
            EXPECT_TRUE(sink.header.headerIncomplete);
            EXPECT_EQ(sink.header.badHeaderLetters, "C");
        } else {
            EXPECT_THROW(DecodeDataFile(path.string(), sink), DataFileUnreadable);
        }
        EXPECT_LT(PeakResidentKilobytes() - before, 8 * 1024);
    }
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace tarvex::report
