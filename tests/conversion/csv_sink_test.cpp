#include "conversion/csv_sink.h"

#include <gtest/gtest.h>

#include <span>

#include "decoding/tarvex_decoding.h"
#include "doubles/files_memory.h"
#include "generator/data_file_generator.h"
#include "platform/failure_codes.h"

namespace tarvex {
namespace {

constexpr const char* kName = "F00001.CSV";

struct SinkOnFile {
    explicit SinkOnFile(Channel channel = Channel::Csv)
        : sink(files, channel, FailurePolicy::Ahead(), {kName, "", NameOutcome::Created}, 0) {
        EXPECT_EQ(files.CreateNew(channel, kName), failure::kNone);
    }
    const std::string& File() { return files.files.at(kName); }

    MemoryFileSystem files;
    CsvSink sink;
};

// A generated flight of full size (lines with repeats, marks and two-byte changes) gives the
// same CSV bytes through the sink's blocks as in memory: lines that repeat across a block's end,
// the header before the first block and the duration written back into it.
TEST(CsvSinkTest, AFlightOfManyBlocksReadsAsInMemory) {
    for (bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "twin" : "single");
        sample::GeneratorOptions options;
        options.flights = 1;
        options.bytesPerFlight = 130000;
        options.twinEngine = twin;
        const std::string file = sample::GenerateDataFile(options);
        const DataFileLayout layout = ReadDataFileLayout(
            std::span(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
        const FlightBlock& flight = layout.flights.at(0);
        const CsvHeaderFields fields = CsvHeaderFieldsOf(layout.values, 3, 15, 1999, "");
        auto decode = [&](ByteSink& csv) {
            FlightDecoder decoder(flight.loaded, static_cast<std::uint32_t>(flight.loaded.size()));
            FlightObserver observer;
            return DecodeFlightToCsv(decoder, layout.values, fields, csv, observer);
        };
        StringSink memory;
        const FlightResult inMemory = decode(memory);
        // A flight ahead spans many of its blocks; the flight in its turn fits in one.
        for (Channel channel : {CsvChannel(1), Channel::Csv}) {
            SinkOnFile f(channel);
            EXPECT_EQ(decode(f.sink).sampleCount, inMemory.sampleCount);
            f.sink.Close();
            EXPECT_FALSE(f.sink.IsOpen());
            EXPECT_TRUE(f.File() == memory.Bytes());
        }
        EXPECT_GT(memory.Bytes().size(), 4 * CsvSink::kAheadBlockSize);
    }
}

// A signal's end: the lines still held in the block reach the file, then the mark goes over
// the placeholder at the position taken while the header was held, and the file is closed.
TEST(CsvSinkTest, ASignalsEndKeepsTheHeldLinesAndMarksTheDuration) {
    SinkOnFile f;
    f.sink.Write("\"Duration ");
    const std::int64_t at = f.sink.Position();
    EXPECT_EQ(at, 10);
    f.sink.Write("              \"\r\n\"14:02:36\",1300\r\n");
    f.sink.CloseMarked(at, "Interrupted");
    EXPECT_EQ(f.File(), "\"Duration Interrupted   \"\r\n\"14:02:36\",1300\r\n");
    EXPECT_FALSE(f.sink.IsOpen());
    EXPECT_NE(f.files.Write(Channel::Csv, std::string("x")), failure::kNone);  // closed
}

// Without a failure handler (a flight decoded ahead) a block that cannot be written throws as a
// line that cannot be written does, and the file stays open for its turn to close.
TEST(CsvSinkTest, ABlockThatCannotBeWrittenThrowsForAFlightDecodedAhead) {
    SinkOnFile f(CsvChannel(1));
    f.files.writeBudget = 100;
    const std::string line(100, 'x');
    try {
        for (std::size_t written = 0; written <= CsvSink::kAheadBlockSize; written += line.size()) {
            f.sink.Write(line);
        }
        ADD_FAILURE() << "nothing thrown";
    } catch (const CsvWriteFailure& failure) {
        EXPECT_EQ(failure.code, failure::kDiskFull);
        EXPECT_EQ(failure.location, Location{4501});
    }
    EXPECT_TRUE(f.sink.IsOpen());
    EXPECT_EQ(f.File(), line);
}

}  // namespace
}  // namespace tarvex
