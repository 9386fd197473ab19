// The batch converter and the report on the same files: the same verdict and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "generator/data_file_generator.h"
#include "generator/flight_encoder.h"
#include "run_program.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

const std::string kConvert = TARVEX_CONVERT_PATH;
const std::string kReport = TARVEX_REPORT_PATH;
const std::string kDataName = "R030315.DAT";

std::string SoundFile() {
    sample::GeneratorOptions options;
    options.flights = 2;
    options.bytesPerFlight = 2000;
    return sample::GenerateDataFile(options);
}

// One flight: a record of its own line, then `records` records that each repeat the line
// before them 255 times (256 lines a record). The line limit is passed inside the 254th.
std::string RepeatingFlight(int records) {
    sample::FlightStart start;
    start.month = 3;
    start.day = 15;
    start.year = 103;
    sample::RawRecord first;  // one value byte at position 3.7: 7 bytes, so the block is even
    first.presence[3] = 0x80;
    first.values = {1};
    sample::RawRecord repeat;
    repeat.repeatCount = 255;
    std::string block = sample::FlightHeaderBytes(start) + sample::RecordBytes(first);
    for (int i = 0; i < records; ++i) block += sample::RecordBytes(repeat);
    EXPECT_EQ(block.size() % 2, 0U);
    return sample::HeaderLine("U,N1") + sample::HeaderLine("C,700,1,2,3,1.23") +
           sample::HeaderLine("D,1," + std::to_string(block.size() / 2)) +
           sample::HeaderLine("L,0") + block + sample::HeaderLine("E,0");
}

std::vector<std::string> FilesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::size_t LineCount(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(ConvertAndReport, GiveTheSameVerdictOnTheSameFile) {
    std::string damagedLine = SoundFile();
    damagedLine[damagedLine.find('*') + 1] ^= 0x01;  // the "U" line's first check digit
    const std::string csv = "\"Tarvex     03-15-2003\"\r\n\"TIME\",\"E1\"\r\n\"08:30:10\",1400\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        int status;            // of both programs
        const char* says;      // in both programs' complaint ("" when none)
        std::size_t csvLines;  // of the converter's F00001.CSV (0: not looked at)
    };
    const std::vector<Case> cases = {
        {"sound", SoundFile(), 0, "", 0},
        {"damaged header line", damagedLine, 1, "", 0},
        // 65,001 lines, and the record's own: 65,002 below the 7 header lines.
        {"records left past the line limit", RepeatingFlight(300), 1, "", 7 + 65002},
        {"line limit passed in the last record", RepeatingFlight(254), 0, "", 7 + 65002},
        {"a CSV file", csv + csv, 2, "not a data file", 0},
        {"empty", "", 2, "not a data file", 0},
        {"text, a sound line only past the first 4096 bytes",
         std::string(5000, 'x') + "\n" + SoundFile(), 2, "not a data file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.path / kDataName, c.bytes);
        const RunResult convert = RunProgram(kConvert, {"-q", kDataName}, dir.path);
        const RunResult report =
            RunProgram(kReport, {"-q", "-o", "page.html", kDataName}, dir.path);
        EXPECT_EQ(convert.status, c.status) << convert.err;
        EXPECT_EQ(report.status, c.status) << report.err;
        EXPECT_NE(convert.err.find(c.says), std::string::npos) << convert.err;
        EXPECT_NE(report.err.find(c.says), std::string::npos) << report.err;
        if (c.status == 2) {
            EXPECT_EQ(convert.out, "");
            EXPECT_EQ(FilesIn(dir.path), std::vector<std::string>{kDataName});
        }
        if (c.csvLines != 0) {
            EXPECT_EQ(LineCount(testing::ReadFile(dir.path / "F00001.CSV")), c.csvLines);
        }
    }
}

}  // namespace
}  // namespace tarvex
