// tarvex-convert --new on a folder that keeps every download: each flight is converted once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "generator/data_file_generator.h"
#include "run_program.h"

namespace tarvex {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

const std::string kConvert = TARVEX_CONVERT_PATH;

std::string Download(int flights) {
    sample::GeneratorOptions options;
    options.flights = flights;
    options.bytesPerFlight = 2000;
    return sample::GenerateDataFile(options);
}

// Every file of the folder but the data files, with its bytes.
std::map<std::string, std::string> Written(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".DAT") {
            files[entry.path().filename()] = ReadFile(entry.path());
        }
    }
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, content] : files) names.push_back(name);
    return names;
}

TEST(ConvertNew, ASecondRunWritesNothingAndSaysWhy) {
    TempDir dir;
    WriteFile(dir.path / "R1.DAT", Download(3));
    ASSERT_EQ(RunProgram(kConvert, {"--new", "R1.DAT"}, dir.path).status, 0);
    const auto first = Written(dir.path);
    ASSERT_EQ(Names(first), (std::vector<std::string>{"F00001.CSV", "F00002.CSV", "F00003.CSV"}));

    const RunResult again = RunProgram(kConvert, {"--new", "R1.DAT"}, dir.path);
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out, "Skipped R1.DAT: all 3 flights have CSV files already\n");
    EXPECT_EQ(Written(dir.path), first);
}

// A later download holds the flights of the earlier one and two more: only those two are
// converted, also when both downloads are given in one run, and in either order.
TEST(ConvertNew, AReDownloadConvertsItsNewFlightsOnly) {
    const std::vector<std::string> newFlights{"F00001.CSV", "F00002.CSV", "F00003.CSV",
                                              "F00004.CSV", "F00005.CSV"};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"R2.DAT"}, {"R1.DAT", "R2.DAT"}, {"R2.DAT", "R1.DAT"}}) {
        TempDir dir;
        WriteFile(dir.path / "R1.DAT", Download(3));
        WriteFile(dir.path / "R2.DAT", Download(5));
        ASSERT_EQ(RunProgram(kConvert, {"R1.DAT"}, dir.path).status, 0);
        const auto before = Written(dir.path);
        std::vector<std::string> withNew{"--new"};
        withNew.insert(withNew.end(), args.begin(), args.end());
        const RunResult run = RunProgram(kConvert, withNew, dir.path);
        EXPECT_EQ(run.status, 0) << run.err;
        const auto after = Written(dir.path);
        EXPECT_EQ(Names(after), newFlights) << args.size();
        for (const auto& [name, content] : before) EXPECT_EQ(after.at(name), content) << name;
        EXPECT_NE(run.out.find("F00004.CSV"), std::string::npos) << run.out;
    }
}

// The folder is the record: a CSV file left unfinished by a stopped run does not count, so its
// flight is converted again; one deleted makes its flight new again.
TEST(ConvertNew, OnlyFinishedCsvFilesCount) {
    TempDir dir;
    WriteFile(dir.path / "R1.DAT", Download(3));
    ASSERT_EQ(RunProgram(kConvert, {"R1.DAT"}, dir.path).status, 0);
    std::string stopped = ReadFile(dir.path / "F00002.CSV");
    const std::size_t duration = stopped.find("\"Duration ") + 10;
    stopped.replace(duration, 11, "Interrupted");
    WriteFile(dir.path / "F00002.CSV", stopped);
    fs::remove(dir.path / "F00003.CSV");

    const RunResult run = RunProgram(kConvert, {"--new", "R1.DAT"}, dir.path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Names(Written(dir.path)),
              (std::vector<std::string>{"F00001.CSV", "F00002.CSV", "F00002A.CSV", "F00003.CSV"}));
}

TEST(ConvertNew, ANonDataFileIsStillRefused) {
    TempDir dir;
    WriteFile(dir.path / "R1.DAT", "not a data file\r\n");
    const RunResult run = RunProgram(kConvert, {"--new", "R1.DAT"}, dir.path);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("not a data file"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace tarvex
