#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "common/error_handler.h"
#include "common/title.h"
#include "conversion/decompress_driver.h"
#include "conversion/files_ahead.h"
#include "decoding/byte_reader.h"
#include "decoding/data_file.h"
#include "decoding/name_suffix.h"
#include "generator/flight_encoder.h"
#include "platform/console_stream.h"
#include "platform/keys.h"
#include "support/limited_threads.h"
#include "support/process_memory.h"
#include "support/test_decompress.h"

namespace tarvex {
namespace {

using sample::FlightHeaderBytes;
using sample::FlightStart;
using sample::HeaderLine;
using sample::RecordBytes;
using sample::SampleEncoder;
using testing::DecompressPlatform;
using testing::PeakResidentKilobytes;

// E1..E4 and C1..C4, engine temperatures in Fahrenheit.
constexpr std::uint32_t kConfig = (0xFU << 2) | (0xFU << 11) | (1U << 28);

FlightStart StartOf(std::uint16_t number) {
    // The flight of the header bytes 00 0C 0F FC 10 00 00 20 00 00 C6 6F 70 52 44, numbered anew.
    FlightStart start;
    start.flightNumber = number;
    start.config = kConfig;
    start.unitByte = 32;
    start.month = 3;
    start.day = 15;
    start.year = 99;
    start.hour = 14;
    start.minute = 2;
    start.second = 36;
    return start;
}

// A flight of `samples` records, each with E1 one degree hotter than the one before.
std::string FlightBlock(std::uint16_t number, int samples) {
    SampleEncoder encoder(false, kConfig);
    std::string block = FlightHeaderBytes(StartOf(number));
    for (int i = 0; i < samples; ++i) {
        SampleEncoder::Columns wanted = encoder.Current();
        wanted[2] = 1300 + i;
        wanted[11] = 350;
        block += encoder.Encode(wanted);
    }
    // The directory counts 16-bit words: a block must have an even length (an even count of
    // samples gives one: 15 + 12 + 7 per further sample).
    if (block.size() % 2 != 0) throw std::logic_error("odd flight length");
    return block;
}

// A record that changes nothing: flags 0, copy 0, repeat 0, check byte 0.
const std::string kEmptyRecord(4, '\0');

struct DataFile {
    std::vector<std::string> headerLines;
    std::vector<std::string> blocks;
    std::string Bytes() const {
        std::string bytes;
        for (const auto& line : headerLines) bytes += line;
        for (const auto& block : blocks) bytes += block;
        return bytes + HeaderLine("E,0");
    }
};

DataFile StandardFile(const std::vector<std::string>& blocks) {
    DataFile file;
    file.headerLines = {HeaderLine("U,N12345"), HeaderLine("A,155,120,100,460,60,500,230,90"),
                        HeaderLine("F,0,50,20,2900,0"), HeaderLine("T,12,31,3,14,30,0"),
                        HeaderLine("C,700,1,2,3,1.23")};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        file.headerLines.push_back(
            HeaderLine("D," + std::to_string(i + 1) + "," + std::to_string(blocks[i].size() / 2)));
    }
    file.headerLines.push_back(HeaderLine("L,0"));
    file.blocks = blocks;
    return file;
}

// A row as the screen holds it: texts placed at their columns.
std::string Row(const std::map<int, std::string>& texts) {
    std::string row;
    for (const auto& [column, text] : texts) {
        row.resize(static_cast<std::size_t>(column - 1), ' ');
        row += text;
    }
    return row;
}

std::string ProgressRow(const std::string& flight, const std::string& file,
                        const std::string& duration, const std::string& percent) {
    return Row({{1, "Flt# " + flight + " - "},
                {13, file},
                {25, "03/15/99"},
                {34, "14:02:36"},
                {44, duration + " Hours"},
                {57, " " + percent}});
}

struct DriverRun {
    DecompressPlatform t;
    DecompressResult result;
    std::vector<std::string> rows;

    explicit DriverRun(const std::string& bytes, const std::string& name = "R031231.DAT") {
        t.files.files[name] = bytes;
        t.console.PushKey('x');
        result = t.DeCompress(name);
        rows = t.console.lineLog;
    }
    const HeaderValues& Values() const { return t.decompressMemory.headerValues; }
    bool Shows(const std::string& row) const {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    }
    int Count(const std::string& row) const {
        return static_cast<int>(std::count(rows.begin(), rows.end(), row));
    }
    std::size_t Lines(const std::string& csv) const {
        const std::string& content = t.files.files.at(csv);
        return static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    }
};

TEST(DeCompressDataFile, ShowsTheSummaryTheProgressOfEachFlightAndTheClosing) {
    DriverRun run(StandardFile({FlightBlock(12, 2), FlightBlock(7, 6)}).Bytes());
    const std::vector<std::string> expected = {
        "QDX700  Ver1.23",
        Row({{1, "N12345"}, {15, "12/31/03 14:30:00"}}),
        " Vhi  Vlo  DIF  Chi  CLD  Thi  Ohi  Olo",
        " 155  120  100  460  60  500  230  90",
        // 2 lines are 6 seconds apart (0.002 hours), 6 lines span 30 seconds (0.008 hours).
        ProgressRow("12", "F00012.CSV", " 0.00", "100"),
        ProgressRow("7", "F00007.CSV", " 0.01", "100"),
        "Press any key to continue",
    };
    // The title line comes first and last (the screen is cleared on the way in and out).
    ASSERT_GE(run.rows.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(run.rows.begin() + 1, run.rows.end() - 1), expected);
    EXPECT_EQ(run.Lines("F00012.CSV"), 7U + 2U);
    EXPECT_EQ(run.Lines("F00007.CSV"), 7U + 6U);
    EXPECT_EQ(run.result.badCheckValues, 0);
    EXPECT_FALSE(run.t.files.IsOpen(Channel::Data));
    EXPECT_FALSE(run.t.files.IsOpen(Channel::Csv));
    EXPECT_EQ(run.t.console.RowText(1).substr(0, 8), "\xCD\xCDTarvex");
}

TEST(DeCompressDataFile, ADamagedHeaderLineIsReportedAndStillUsed) {
    DataFile file = StandardFile({FlightBlock(12, 2)});
    // Damage the check digits of the "C" and the "D" line.
    file.headerLines[4] = "$C,760,1,2,3,2.00*00\r\n";
    file.headerLines[5] = "$D,1," + std::to_string(file.blocks[0].size() / 2) + "*00\r\n";
    DriverRun run(file.Bytes());
    EXPECT_EQ(run.rows[1], "ERROR - Bad Line CRC");
    EXPECT_EQ(run.rows[2], "QDX760  Ver2.00");
    EXPECT_EQ(run.rows[3], "ERROR - Bad Line CRC");
    EXPECT_EQ(run.Values().useSecondChannelTable, 255);
    EXPECT_EQ(run.Values().flightCount, 1);
    EXPECT_EQ(run.result.badCheckValues, 2);
    EXPECT_TRUE(run.t.files.files.count("F00012.CSV"));
}

TEST(DeCompressDataFile, QuotesInNamesAreDoubledInTheCsvFileOnlyNotOnTheScreen) {
    DataFile file = StandardFile({FlightBlock(12, 2)});
    file.headerLines[0] = HeaderLine("U,N1\"");
    file.headerLines[4] = HeaderLine("C,700,1,2,3,\"1.23");
    DriverRun run(file.Bytes());
    EXPECT_EQ(run.rows[1], "QDX700  Ver\"1.23");
    EXPECT_EQ(run.rows[2], Row({{1, "N1\""}, {15, "12/31/03 14:30:00"}}));
    const std::string& csv = run.t.files.files.at("F00012.CSV");
    EXPECT_NE(csv.find("\r\n\"QDX-700  V\"\"1.23  Engine Data\"\r\n"), std::string::npos);
    EXPECT_NE(csv.find("\r\n\"Aircraft Number N1\"\"\"\r\n"), std::string::npos);
}

TEST(DeCompressDataFile, AFlightHeaderThatFailsItsCheckIsSkippedWithItsResidue) {
    std::string bad = FlightBlock(12, 2);
    bad[1] = static_cast<char>(bad[1] ^ 23);
    DriverRun run(StandardFile({bad, FlightBlock(7, 2)}).Bytes());
    auto at = std::find(run.rows.begin(), run.rows.end(), "LineCS= 23");
    ASSERT_NE(at, run.rows.end());
    EXPECT_EQ(*(at + 1), "ERROR - Bad Flight Header CRC");
    EXPECT_EQ(*(at + 2), ProgressRow("7", "F00007.CSV", " 0.00", "100"));
    EXPECT_EQ(run.t.files.files.count("F00012.CSV"), 0U);
    EXPECT_EQ(run.Lines("F00007.CSV"), 7U + 2U);
}

TEST(DeCompressDataFile, ABadRecordIsReportedBehindTheProgressAndDropped) {
    std::string block = FlightBlock(12, 4);
    // The last record (E1 one degree up: flags, copy, repeat, map, sign, value, check) is 7
    // bytes; its check byte is the block's last byte.
    block.back() = static_cast<char>(block.back() ^ 1);
    const long percentBefore = std::lround(100.0 * static_cast<double>(block.size() - 7) /
                                           static_cast<double>(block.size()));
    DriverRun run(StandardFile({block}).Bytes());
    // The message stands behind the percentage and runs past column 80 onto the next row.
    const std::string firstRow =
        Row({{1, "Flt# 12 - "},
             {13, "F00012.CSV"},
             {25, "03/15/99"},
             {34, "14:02:36"},
             {44, " 0.00 Hours"},
             {57, " " + std::to_string(percentBefore) + " ERROR - Bad Record C"}});
    auto at = std::find(run.rows.begin(), run.rows.end(), firstRow);
    ASSERT_NE(at, run.rows.end()) << run.rows[5];
    EXPECT_EQ(*(at + 1), "RC");
    // The progress goes on on the next row; the dropped record wrote no line.
    EXPECT_EQ(*(at + 2), Row({{44, " 0.00 Hours"}, {57, " 100"}}));
    EXPECT_EQ(run.Lines("F00012.CSV"), 7U + 3U);
    EXPECT_EQ(run.result.badCheckValues, 1);
}

TEST(DeCompressDataFile, FlightsWithoutBytesOrDirectoryEntriesWriteNothing) {
    DataFile file = StandardFile({FlightBlock(12, 2)});
    file.headerLines.insert(file.headerLines.begin() + 5, HeaderLine("D,9,0"));
    DriverRun run(file.Bytes());
    EXPECT_EQ(run.Values().flightCount, 2);
    EXPECT_TRUE(run.Shows(ProgressRow("12", "F00012.CSV", " 0.00", "100")));

    DriverRun none(StandardFile({}).Bytes());
    EXPECT_EQ(none.rows.size(), 1U + 4U + 1U + 1U);
    EXPECT_EQ(none.t.files.files.size(), 1U);
}

TEST(DeCompressDataFile, AFlightEndingInsideItsHeaderGetsOnlyALineEnd) {
    std::string shortFlight = FlightHeaderBytes(StartOf(12)).substr(0, 10);
    DriverRun run(StandardFile({shortFlight, FlightBlock(7, 2)}).Bytes());
    ASSERT_EQ(run.rows.size(), 1U + 4U + 2U + 3U);
    EXPECT_EQ(run.rows[5], "");
    EXPECT_EQ(run.rows[8], "Cut short: 1 flight ending in its header");
    EXPECT_EQ(run.rows[6], ProgressRow("7", "F00007.CSV", " 0.00", "100"));
    EXPECT_EQ(run.t.files.files.count("F00012.CSV"), 0U);
    EXPECT_EQ(run.result.flightsCutShort, 1);
}

TEST(DeCompressDataFile, AFlightOfExactlyTheFourBuffersEndsCleanly) {
    // 15 header bytes, a 6-byte record (one map and value byte in group 6, no sign byte), a
    // 7-byte one (group 0 with its sign byte), then 4-byte records up to 130,800 bytes.
    sample::RawRecord highByteOnly;
    highByteOnly.presence[6] = 1;
    highByteOnly.values = {0};
    sample::RawRecord lowByte;
    lowByte.presence[0] = 1;
    lowByte.values = {5};
    std::string block =
        FlightHeaderBytes(StartOf(12)) + RecordBytes(highByteOnly) + RecordBytes(lowByte);
    ASSERT_EQ(block.size(), 28U);
    const std::size_t emptyRecords = (kFlightBytesHeld - block.size()) / 4;
    while (block.size() < kFlightBytesHeld) block += kEmptyRecord;
    ASSERT_EQ(block.size(), kFlightBytesHeld);
    DriverRun run(StandardFile({block}).Bytes());
    EXPECT_FALSE(run.Shows("FltOverrunErr"));
    // Every record, the last one included, wrote its line.
    EXPECT_EQ(run.Lines("F00012.CSV"), 7U + 2U + emptyRecords);
    EXPECT_EQ(run.result.flightsCutShort, 0);
}

TEST(DeCompressDataFile, ALongerFlightOverrunsAndTheNextFlightStartsAtItsOwnFirstByte) {
    std::string block = FlightBlock(12, 2);
    const std::size_t first = block.size();
    while (block.size() < kFlightBytesHeld + 400) block += kEmptyRecord;
    DriverRun run(StandardFile({block, FlightBlock(7, 6)}).Bytes());
    auto at = std::find(run.rows.begin(), run.rows.end(), "FltOverrunErr");
    ASSERT_NE(at, run.rows.end()) << ::testing::PrintToString(run.rows);
    // The records that fit into the buffers completely were written; the one the 130,800th
    // byte cuts was not.
    const std::size_t samples = 2 + (kFlightBytesHeld - first) / 4;
    EXPECT_EQ(run.Lines("F00012.CSV"), 7U + samples);
    EXPECT_EQ(*(at - 1), ProgressRow("12", "F00012.CSV", "54.49", "100"));
    EXPECT_EQ(*(at + 1), "");
    EXPECT_EQ(*(at + 2), ProgressRow("7", "F00007.CSV", " 0.01", "100"));
    EXPECT_EQ(run.Lines("F00007.CSV"), 7U + 6U);
    EXPECT_EQ(run.result.flightsCutShort, 1);
}

TEST(DeCompressDataFile, AFileEndingInsideItsHeaderProcessesNoFlight) {
    DataFile file = StandardFile({FlightBlock(12, 2)});
    std::string bytes = file.Bytes();
    bytes.resize(bytes.find("$L"));
    DriverRun run(bytes);
    EXPECT_TRUE(run.Shows("Data file is incomplete: it ends before its header does"));
    EXPECT_EQ(run.rows[run.rows.size() - 2], "Press any key to continue");
    EXPECT_EQ(run.t.files.files.size(), 1U);
    EXPECT_TRUE(run.result.dataFileIncomplete);
}

TEST(DeCompressDataFile, ALineLongerThanAnyRealOneIsADamagedLineAndTheFlightsFollowIt) {
    DataFile file = StandardFile({FlightBlock(12, 4), FlightBlock(7, 2)});
    // An aircraft line of 10,000 bytes with its right check digits, over several read blocks.
    file.headerLines[0] = sample::HeaderLine("U,N" + std::string(10000, '7'));
    DriverRun run(file.Bytes());
    EXPECT_EQ(run.rows[1], "ERROR - Bad Line CRC");
    EXPECT_EQ(run.result.badCheckValues, 1);
    EXPECT_EQ(run.Values().aircraftId.size(), kMaxHeaderLineLength - 3);
    EXPECT_EQ(run.Lines("F00012.CSV"), 7U + 4U);
    EXPECT_EQ(run.Lines("F00007.CSV"), 7U + 2U);
    EXPECT_FALSE(run.result.dataFileIncomplete);
}

TEST(DeCompressDataFile, AHeaderThatNeverEndsIsReportedIncompleteWithoutBeingHeld) {
    constexpr std::size_t kFileBytes = std::size_t{64} << 20;
    const std::vector<std::string> starts = {"", StandardFile({}).Bytes().substr(0, 40) + "$U,"};
    for (const std::string& start : starts) {
        DecompressPlatform t;
        std::string& bytes = t.files.files["R031231.DAT"];
        bytes = start;
        bytes.resize(kFileBytes, '\0');  // written, so the file's pages count before the run
        t.console.PushKey('x');
        const long before = PeakResidentKilobytes();
        const DecompressResult result = t.DeCompress("R031231.DAT");
        // The one endless line is read past, not kept: the run's peak stays far below the file.
        EXPECT_LT(PeakResidentKilobytes() - before, 8 * 1024);
        const auto& rows = t.console.lineLog;
        EXPECT_NE(std::find(rows.begin(), rows.end(),
                            "Data file is incomplete: it ends before its header does"),
                  rows.end());
        EXPECT_EQ(std::count(rows.begin(), rows.end(), "ERROR - Bad Line CRC"), 1);
        EXPECT_TRUE(result.dataFileIncomplete);
        EXPECT_EQ(t.files.files.size(), 1U);
    }
}

TEST(DeCompressDataFile, AFileShorterThanItsDirectoryDecodesWhatIsThere) {
    DataFile file = StandardFile({FlightBlock(12, 4), FlightBlock(7, 2)});
    std::string bytes;
    for (const auto& line : file.headerLines) bytes += line;
    // The file stops after the third record of the first flight (its last 7-byte record and
    // the whole second flight are missing): the loaded bytes end cleanly after a check byte.
    bytes += file.blocks[0].substr(0, file.blocks[0].size() - 7);
    DriverRun run(bytes);
    EXPECT_EQ(run.Count("Data file is shorter than its flight directory"), 1);
    EXPECT_EQ(run.Lines("F00012.CSV"), 7U + 3U);
    EXPECT_EQ(run.t.files.files.count("F00007.CSV"), 0U);
    EXPECT_TRUE(run.result.dataFileIncomplete);
    EXPECT_EQ(run.result.flightsCutShort, 0);
}

TEST(DeCompressDataFile, DirectoryLinesPastTheTablesAreIgnoredWithANote) {
    DataFile file = StandardFile({});
    for (int i = 0; i < 131; ++i) {
        file.headerLines.insert(file.headerLines.end() - 1, HeaderLine("D,1,0"));
    }
    DriverRun run(file.Bytes());
    EXPECT_EQ(run.Values().flightCount, 129);
    EXPECT_EQ(run.Count("More than 129 flights listed: the flights after the 129th are ignored"),
              1);
}

// What a run leaves for the next: header values the next file does not set, and the fuel line
// of the last flight whose columns were chosen.
TEST(DeCompressDataFile, ALaterRunKeepsWhatItsFileDoesNotSet) {
    constexpr std::uint32_t fuelConfig = kConfig | (1U << 27);
    SampleEncoder encoder(false, fuelConfig);
    FlightStart start = StartOf(5);
    start.config = fuelConfig;
    DecompressPlatform t;
    t.files.files["R1.DAT"] =
        StandardFile({FlightHeaderBytes(start) + encoder.Encode(encoder.Current())}).Bytes();
    t.files.files["R2.DAT"] =
        HeaderLine("T,1,2,4,9,15,0") + HeaderLine("D,1,0") + HeaderLine("L,0");
    // Each run shows the fuel line and pauses, dropping keys: the key comes after the pause.
    t.console.PushKey('x', 60'000);
    t.DeCompress("R1.DAT");
    t.console.lineLog.clear();
    t.console.PushKey('x', 120'000);
    const DecompressResult second = t.DeCompress("R2.DAT");
    EXPECT_EQ(second.badCheckValues, 0);
    const std::vector<std::string> expected = {
        Row({{1, "N12345"}, {15, "01/02/04 09:15:00"}}),
        " Vhi  Vlo  DIF  Chi  CLD  Thi  Ohi  Olo",
        " 155  120  100  460  60  500  230  90",
        "GPH   MAIN= 50   AUX= 20   KF= 2900",
        "Press any key to continue",
    };
    ASSERT_GE(t.console.lineLog.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(t.console.lineLog.begin() + 1, t.console.lineLog.end() - 1),
              expected);
    // A new test platform starts from nothing: the same file shows no aircraft and no fuel.
    DecompressPlatform fresh;
    fresh.files.files = t.files.files;
    fresh.console.PushKey('x');
    fresh.DeCompress("R2.DAT");
    EXPECT_EQ(fresh.console.lineLog[1], Row({{15, "01/02/04 09:15:00"}}));
    EXPECT_EQ(fresh.console.lineLog[4], "Press any key to continue");
}

TEST(DeCompressDataFile, AMissingDataFileIsReportedAndNothingEnds) {
    DecompressPlatform t;
    t.console.PushKey('x');
    EXPECT_TRUE(t.DeCompress("R990101.DAT").dataFileMissing);
    EXPECT_EQ(t.console.lineLog[1], "Data File Not Found: R990101.DAT");
    EXPECT_TRUE(t.files.files.empty());
}

TEST(DeCompressDataFile, TheFuelLineFollowsAFlightWithFuelFlowAndPausesASecondDroppingKeys) {
    constexpr std::uint32_t fuelConfig = kConfig | (1U << 27);
    SampleEncoder encoder(false, fuelConfig);
    FlightStart start = StartOf(5);
    start.config = fuelConfig;
    std::string block = FlightHeaderBytes(start) + encoder.Encode(encoder.Current());
    DecompressPlatform t;
    t.files.files["R.DAT"] = StandardFile({block}).Bytes();
    // Esc typed during the pause is dropped; the key after it answers "Press any key".
    t.console.PushKey(keys::kEsc, 400);
    t.console.PushKey('x', 1500);
    t.DeCompress("R.DAT");
    const auto& rows = t.console.lineLog;
    // The one record of the fixture is cut short, as the row below the prompt says.
    ASSERT_GE(rows.size(), 4U);
    EXPECT_EQ(rows[rows.size() - 4], "GPH   MAIN= 50   AUX= 20   KF= 2900");
    EXPECT_EQ(rows[rows.size() - 2], "Cut short: flight 5");
    EXPECT_GE(t.clock.MonotonicMs(), 1500);  // 'x' was waited for: Esc did not answer
    EXPECT_EQ(t.console.ReadKeyCode(0), 0);
}

// A flight whose names are all taken is written nowhere; the closing rows say so, one row per
// flight number, below the key prompt.
TEST(DeCompressDataFile, TheClosingRowsNameTheFlightsThatGotNoFile) {
    DecompressPlatform t;
    const std::string block7 = FlightBlock(7, 2);
    const std::string block8 = FlightBlock(8, 2);
    t.files.files["R.DAT"] = StandardFile({block7, block8, block7, block7}).Bytes();
    for (int n = 0; n < 53; ++n) {
        t.files.files["F00007" + NameSuffix(n) + ".CSV"] = "old";
        t.files.files["F00008" + NameSuffix(n) + ".CSV"] = "old";
    }
    t.files.files.erase("F00008AZ.CSV");  // flight 8 gets the last name
    const auto before = t.files.files;
    t.console.PushKey('x');
    const DecompressResult result = t.DeCompress("R.DAT");
    EXPECT_EQ(result.flightsWithoutFile, (std::vector<std::uint16_t>{7, 7, 7}));
    const auto& rows = t.console.lineLog;
    ASSERT_GE(rows.size(), 3U);
    // The last row logged is the title line drawn after the key.
    EXPECT_EQ(std::vector<std::string>(rows.end() - 3, rows.end() - 1),
              (std::vector<std::string>{
                  "Press any key to continue",
                  "3 flights numbered 7: no CSV file written, all 53 names are taken"}));
    EXPECT_EQ(
        std::count(rows.begin(), rows.end(), "Remove Multiple Flight Files named: F00007$$.CSV"),
        3);
    for (const auto& [name, content] : before) EXPECT_EQ(t.files.files.at(name), content) << name;
    EXPECT_EQ(t.files.files.count("F00008AZ.CSV"), 1U);
}

// A long run scrolls the row of an early fault away: the screen the key prompt waits on names
// every flight that met one, below the prompt, with one job and with several.
TEST(DeCompressDataFile, TheScreenAtTheKeyPromptNamesTheFlightsWithFaults) {
    std::vector<std::string> blocks;
    for (std::uint16_t n = 1; n <= 30; ++n) blocks.push_back(FlightBlock(n, 2));
    blocks[2].back() = static_cast<char>(blocks[2].back() ^ 1);  // flight 3: a record's check
    blocks[6].back() = static_cast<char>(blocks[6].back() ^ 1);  // flight 7
    blocks[9][3] = static_cast<char>(blocks[9][3] ^ 1);          // the 10th flight's header
    blocks[11].resize(blocks[11].size() - 2);                    // flight 12 ends in a record
    blocks[19] = FlightHeaderBytes(StartOf(20)).substr(0, 10);   // the 20th ends in its header
    DataFile file = StandardFile(blocks);
    file.headerLines[0][3] = 'O';  // the aircraft line "N12345" fails its check
    for (int jobs : {1, 4}) {
        SCOPED_TRACE(jobs);
        DecompressPlatform t;
        t.flightJobs = jobs;
        t.files.files["R.DAT"] = file.Bytes();
        t.console.PushKey('x', 60000);  // typed a minute later: the screen is drawn for the wait
        t.DeCompress("R.DAT");
        // The screen drawn for the key wait.
        ASSERT_FALSE(t.console.drawn.empty());
        const std::string& screen = t.console.drawn.back();
        EXPECT_EQ(screen.find("Flt# 3 "), std::string::npos) << "the early rows are gone";
        const std::string expected =
            "Press any key to continue\n"
            "Check values failed: header lines; flights 3, 7; 1 flight header\n"
            "Cut short: flight 12; 1 flight ending in its header\n";
        EXPECT_NE(screen.find(expected), std::string::npos) << screen;
    }
}

TEST(FaultSummaryTexts, NamesTheFlightsInRangesAndShortensALongListToTheRow) {
    std::vector<std::uint16_t> many;
    for (std::uint16_t n = 10000; n < 10129; n += 2) many.push_back(n);
    struct Case {
        DecompressResult result;
        std::vector<std::string> rows;
    };
    std::vector<Case> cases(5);
    cases[1].result.flightsFailingChecks = {3, 4, 5, 6, 9, 10, 12};
    cases[1].rows = {"Check values failed: flights 3-6, 9, 10, 12"};
    cases[2].result.flightsCutShortNumbered = {7, 7};
    cases[2].result.unnumberedFlightsCutShort = 2;
    cases[2].rows = {"Cut short: flights 7, 7; 2 flights ending in their headers"};
    cases[3].result.flightsFailingChecks = many;
    cases[3].result.headerLinesFailedChecks = true;
    cases[3].rows = {"Check values failed: header lines; flights 10000, 10002, 10004 and 62 more"};
    cases[4].result.flightsCutShortNumbered = many;
    cases[4].result.unnumberedFlightsCutShort = 1;
    cases[4].rows = {"Cut short: flights 10000, 10002 and 63 more; 1 flight ending in its header"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const std::vector<std::string> rows = FaultSummaryTexts(cases[i].result);
        EXPECT_EQ(rows, cases[i].rows);
        for (const auto& row : rows) EXPECT_LE(row.size(), 80U) << row;
    }
}

// A bad spot on the disk inside the second of three flights, in its header or in its second
// buffer:
// with any number of jobs the failure comes in that flight's turn, after the first flight's
// rows and whole file, and no file is left of the flights from it on.
TEST(DeCompressDataFile, AReadFailureInAFlightIsReportedInItsTurnWithEveryNumberOfJobs) {
    // The first flight is longer than the block the header lines are read in.
    const DataFile file =
        StandardFile({FlightBlock(1, 600), FlightBlock(2, 5000), FlightBlock(3, 40)});
    const std::string bytes = file.Bytes();
    DecompressPlatform whole;
    whole.files.files["R.DAT"] = bytes;
    whole.console.PushKey('x');
    whole.DeCompress("R.DAT");
    auto isFlightRow = [](const std::string& row) { return row.rfind("Flt#", 0) == 0; };
    const auto& wholeRows = whole.console.lineLog;
    const std::string firstRow = *std::find_if(wholeRows.begin(), wholeRows.end(), isFlightRow);
    std::size_t second = 0;
    for (const std::string& line : file.headerLines) second += line.size();
    second += file.blocks[0].size();
    ASSERT_GT(second, kDataFileProbeBytes);
    for (const std::size_t spot : {second + 3, second + kFlightBufferSize + 100}) {
        for (int jobs : {1, 4}) {
            SCOPED_TRACE("spot " + std::to_string(spot - second) + " jobs " + std::to_string(jobs));
            DecompressPlatform t;
            t.flightJobs = jobs;
            t.files.files["R.DAT"] = bytes;
            t.files.badSpots["R.DAT"] = spot;
            try {
                t.DeCompress("R.DAT");
                ADD_FAILURE() << "the run went on";
            } catch (const ProgramEnd& end) {
                EXPECT_EQ(end.lastMessage, "Disk media error -Program Interrupted");
            }
            const auto& rows = t.console.lineLog;
            EXPECT_EQ(std::count(rows.begin(), rows.end(), firstRow), 1);
            EXPECT_EQ(std::count_if(rows.begin(), rows.end(), isFlightRow), 1);
            EXPECT_EQ(t.files.files["F00001.CSV"], whole.files.files.at("F00001.CSV"));
            EXPECT_EQ(t.files.files.count("F00002.CSV"), 0U);
            EXPECT_EQ(t.files.files.count("F00003.CSV"), 0U);
        }
    }
}

// The disk fills while a CSV file is written: below the failure's message the file left cut
// off is named, and the message that stays after the end names it too.
TEST(DeCompressDataFile, AFailureThatEndsTheRunNamesTheCsvFileItCutShort) {
    const std::string bytes = StandardFile({FlightBlock(1, 40), FlightBlock(2, 40)}).Bytes();
    DecompressPlatform whole;
    whole.files.files["R.DAT"] = bytes;
    whole.console.PushKey('x');
    whole.DeCompress("R.DAT");
    const std::size_t first = whole.files.files.at("F00001.CSV").size();
    struct Case {
        std::size_t budget;  // bytes the disk takes
        std::string cut;     // the file named ("" for none)
    };
    const std::vector<Case> cases = {{first / 2, "F00001.CSV"}, {first + 100, "F00002.CSV"}};
    for (const Case& c : cases) {
        for (int jobs : {1, 2}) {
            SCOPED_TRACE(c.cut + " jobs " + std::to_string(jobs));
            DecompressPlatform t;
            t.flightJobs = jobs;
            t.files.files["R.DAT"] = bytes;
            t.files.writeBudget = c.budget;
            try {
                t.DeCompress("R.DAT");
                ADD_FAILURE() << "the run went on";
            } catch (const ProgramEnd& end) {
                EXPECT_EQ(end.lastMessage, "Disk full -Program Interrupted");
                EXPECT_EQ(end.note, "Left incomplete: " + c.cut);
            }
            EXPECT_EQ(t.console.RowText(23), "Disk full -Program Interrupted");
            EXPECT_EQ(t.console.RowText(24), "Left incomplete: " + c.cut);
        }
    }
}

// A system that gives fewer threads than the jobs asked for, or none: the run goes on with
// those it has (none: the caller's alone), and shows and writes what a run of one job does.
TEST(DeCompressDataFile, ThreadsTheSystemRefusesChangeNothingTheRunShowsOrWrites) {
    const std::string bytes = StandardFile({FlightBlock(1, 40), FlightBlock(2, 60),
                                            FlightBlock(3, 20), FlightBlock(4, 8)})
                                  .Bytes();
    DecompressPlatform one;
    one.flightJobs = 1;
    one.files.files["R.DAT"] = bytes;
    one.console.PushKey('x');
    one.DeCompress("R.DAT");
    for (const std::size_t allowed : {std::size_t{0}, std::size_t{1}}) {
        SCOPED_TRACE(allowed);
        testing::LimitedThreads threads(allowed);
        DecompressPlatform t;
        t.flightJobs = 4;
        t.threads = &threads;
        t.files.files["R.DAT"] = bytes;
        t.console.PushKey('x');
        t.DeCompress("R.DAT");
        // The first flight always starts a thread; a second is asked for only when the first is
        // still busy as the next flight comes, so one thread allowed may meet no refusal at all.
        EXPECT_EQ(threads.Started(), allowed);
        EXPECT_LE(threads.Refused(), 1U);
        if (allowed == 0) {
            EXPECT_EQ(threads.Refused(), 1U);
        }
        EXPECT_EQ(t.console.lineLog, one.console.lineLog);
        EXPECT_EQ(t.files.files, one.files.files);
    }
}

// A file whose flights hold fewer bytes than the environment's mark is decoded without a
// worker, whatever the jobs; from the mark on, the workers take its flights. Either way it
// shows and writes what a run of one job does.
TEST(DeCompressDataFile, ASmallFileStartsNoWorker) {
    const std::string bytes =
        StandardFile({FlightBlock(1, 40), FlightBlock(2, 60), FlightBlock(3, 20)}).Bytes();
    DecompressPlatform one;
    one.flightJobs = 1;
    one.files.files["R.DAT"] = bytes;
    one.console.PushKey('x');
    one.DeCompress("R.DAT");
    for (const bool small : {true, false}) {
        SCOPED_TRACE(small);
        testing::LimitedThreads threads(4);
        DecompressPlatform t;
        t.flightJobs = 4;
        t.threads = &threads;
        t.aheadFromBytes = small ? kAheadFromBytes : 0;
        t.files.files["R.DAT"] = bytes;
        t.console.PushKey('x');
        t.DeCompress("R.DAT");
        if (small) {
            EXPECT_EQ(threads.Started(), 0U);
        } else {
            EXPECT_GT(threads.Started(), 0U);
        }
        EXPECT_EQ(t.console.lineLog, one.console.lineLog);
        EXPECT_EQ(t.files.files, one.files.files);
    }
}

// Memory that runs out while a flight's CSV file is written ends the run: that file is
// removed, and so is every file made ahead of its turn; the files of the flights before it
// stay whole. In its turn and on a worker alike.
TEST(DeCompressDataFile, MemoryThatRunsOutLeavesNoCsvFileCutShort) {
    const std::string bytes =
        StandardFile({FlightBlock(1, 40), FlightBlock(2, 40), FlightBlock(3, 40)}).Bytes();
    DecompressPlatform whole;
    whole.files.files["R.DAT"] = bytes;
    whole.console.PushKey('x');
    whole.DeCompress("R.DAT");
    for (int jobs : {1, 3}) {
        SCOPED_TRACE(jobs);
        DecompressPlatform t;
        t.flightJobs = jobs;
        t.files.files["R.DAT"] = bytes;
        t.files.outOfMemoryOn = "F00002.CSV";
        EXPECT_THROW(t.DeCompress("R.DAT"), std::bad_alloc);
        EXPECT_EQ(t.files.files.at("F00001.CSV"), whole.files.files.at("F00001.CSV"));
        EXPECT_EQ(t.files.files.count("F00002.CSV"), 0U);
        EXPECT_EQ(t.files.files.count("F00003.CSV"), 0U);
        EXPECT_EQ(t.files.files.size(), 2U);
    }
}

// A file another program makes under the name a flight was given from the listing, between the
// listing and the worker's create: nothing of it is overwritten or removed, and the flight gets
// the next name, as a run of one job that meets the file at its create does.
TEST(DeCompressDataFile, ANameMadeSinceTheListingIsPassedOverAndKept) {
    const std::string bytes = StandardFile({FlightBlock(1, 40), FlightBlock(2, 60),
                                            FlightBlock(3, 20), FlightBlock(4, 8)})
                                  .Bytes();
    auto theirsAppears = [](DecompressPlatform& t) {
        t.files.beforeCreate = [&t, made = false](const std::string& name) mutable {
            if (name != "F00002.CSV" || made) return;
            t.files.files[name] = "theirs";
            made = true;
        };
    };
    DecompressPlatform one;
    one.flightJobs = 1;
    one.files.files["R.DAT"] = bytes;
    theirsAppears(one);
    one.console.PushKey('x');
    one.DeCompress("R.DAT");
    ASSERT_EQ(one.files.files.count("F00002A.CSV"), 1U);
    for (int jobs : {2, 4}) {
        SCOPED_TRACE(jobs);
        DecompressPlatform t;
        t.flightJobs = jobs;
        t.files.files["R.DAT"] = bytes;
        theirsAppears(t);
        t.console.PushKey('x');
        t.DeCompress("R.DAT");
        EXPECT_EQ(t.files.files.at("F00002.CSV"), "theirs");
        EXPECT_EQ(t.console.lineLog, one.console.lineLog);
        EXPECT_EQ(t.files.files, one.files.files);
    }
}

// The batch converter's run of a file, as its rows go to standard output.
struct StreamRun {
    std::vector<std::string> rows;
    StreamConsole console{[this](std::string_view row) { rows.emplace_back(row); }};

    StreamRun(FileSystem& files, Clock& clock, const std::string& name) {
        FailureHandler failures(console, files, nullptr, kLayoutRows);
        DecompressEnvironment env{console, files, clock, failures, nullptr, 1};
        env.refuseOtherFiles = true;
        env.waitForKey = false;
        DecompressMemory memory;
        DeCompressDataFile(env, name, memory);
    }
};

std::vector<std::string> TextsOf(const FileAhead& ahead) {
    std::vector<std::string> texts;
    for (const FileAhead::Row& row : ahead.rows) texts.push_back(row.text);
    return texts;
}

// Files whose flights share numbers, run ahead in the reverse of their order: each flight gets
// the name its file's turn gives it in file order, and each run shows the rows its turn shows.
TEST(FilesAhead, NamesAndRowsFollowTheFileOrderWhicheverRunEndsFirst) {
    const std::vector<std::pair<std::string, std::string>> data = {
        {"A.DAT", StandardFile({FlightBlock(1, 40), FlightBlock(2, 60)}).Bytes()},
        {"B.DAT",
         StandardFile({FlightBlock(2, 20), FlightBlock(1, 8), FlightBlock(1, 10)}).Bytes()},
        {"C.DAT", "not a data file\n"}};
    DecompressPlatform inTurn;
    DecompressPlatform ahead;
    for (const auto& [name, bytes] : data) {
        inTurn.files.files[name] = bytes;
        ahead.files.files[name] = bytes;
    }
    inTurn.files.files["F00002.CSV"] = ahead.files.files["F00002.CSV"] = "kept";
    std::vector<std::vector<std::string>> rows;
    for (const auto& [name, bytes] : data) {
        rows.push_back(StreamRun(inTurn.files, inTurn.clock, name).rows);
    }
    NameBook book;
    std::vector<std::vector<std::string>> reserved;
    for (const auto& [name, bytes] : data) {
        if (auto names = ReserveFileAhead(ahead.files, name, book, kAheadFromBytes)) {
            reserved.push_back(*names);
        }
    }
    ASSERT_EQ(reserved.size(), 2U);  // a file that is no data file is left to its turn
    EXPECT_EQ(reserved[1], (std::vector<std::string>{"F00002B.CSV", "F00001A.CSV", "F00001B.CSV"}));
    for (std::size_t k : {1, 0}) {
        SCOPED_TRACE(k);
        const FileAhead run =
            ConvertFileAhead(ahead.files, ahead.clock, data[k].first, reserved[k], true);
        EXPECT_TRUE(run.usable);
        EXPECT_EQ(run.made, reserved[k]);
        EXPECT_EQ(TextsOf(run), rows[k]);
    }
    ahead.files.files.erase("C.DAT");
    inTurn.files.files.erase("C.DAT");
    EXPECT_EQ(ahead.files.files, inTurn.files.files);
}

// A file another program makes under a reserved name before the run ahead creates it: the run
// does not stand for its file; dropping it removes only what it made and frees those names,
// and leaves the other program's file as it was.
TEST(FilesAhead, ANameMadeSinceItsReservationLeavesTheFileToItsTurn) {
    DecompressPlatform t;
    t.files.files["A.DAT"] = StandardFile({FlightBlock(1, 40), FlightBlock(2, 60)}).Bytes();
    NameBook book;
    const auto reserved = ReserveFileAhead(t.files, "A.DAT", book, kAheadFromBytes);
    ASSERT_TRUE(reserved);
    ASSERT_EQ(*reserved, (std::vector<std::string>{"F00001.CSV", "F00002.CSV"}));
    t.files.beforeCreate = [&t](const std::string& name) {
        if (name == "F00002.CSV") t.files.files.try_emplace(name, "theirs");
    };
    const FileAhead run = ConvertFileAhead(t.files, t.clock, "A.DAT", *reserved, true);
    EXPECT_FALSE(run.usable);
    EXPECT_EQ(run.made, (std::vector<std::string>{"F00001.CSV"}));
    EXPECT_EQ(DropFileAhead(t.files, run, *reserved, book), failure::kNone);
    EXPECT_EQ(t.files.files.count("F00001.CSV"), 0U);
    EXPECT_EQ(t.files.files.at("F00002.CSV"), "theirs");
    EXPECT_TRUE(ReserveFileAhead(t.files, "A.DAT", book, kAheadFromBytes));
    EXPECT_FALSE(ReserveFileAhead(t.files, "A.DAT", book, 100));  // flights too large
}

}  // namespace
}  // namespace tarvex
