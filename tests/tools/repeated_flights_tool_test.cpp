// The report and the tidy table of the same folder count each repeated flight by the same copy,
// whatever the order the data files are given in.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "data_file_walk.h"
#include "generator/data_file_generator.h"
#include "run_program.h"

namespace tarvex {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::RunProgram;
using testing::RunResult;
using testing::TempDir;
using testing::WriteFile;

const std::string kReport = TARVEX_REPORT_PATH;
const std::string kConvert = TARVEX_CONVERT_PATH;

// Fields of a comma-separated line; quotes (never around a comma here) are dropped.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    std::string field;
    while (std::getline(in, field, ',')) {
        std::erase(field, '"');
        std::erase(field, '\r');
        fields.push_back(field);
    }
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

std::size_t Column(const std::vector<std::string>& heading, const std::string& name) {
    const auto at = std::find(heading.begin(), heading.end(), name);
    EXPECT_NE(at, heading.end()) << name;
    return static_cast<std::size_t>(at - heading.begin());
}

using FileOfFlight = std::map<std::string, std::set<std::string>>;  // flight number: files

// Each flight's rows in a comma-separated table, by the file the table names for it; rows
// passing keep() only.
FileOfFlight FilesOfFlights(const std::string& table, const std::string& fileColumn,
                            const std::function<bool(const std::vector<std::string>&,
                                                     const std::vector<std::string>&)>& keep) {
    const std::vector<std::string> lines = Lines(table);
    FileOfFlight used;
    if (lines.empty()) return used;
    const std::vector<std::string> heading = Fields(lines[0]);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> row = Fields(lines[i]);
        if (row.size() < heading.size() || !keep(heading, row)) continue;
        used[row[Column(heading, "flight")]].insert(row[Column(heading, fileColumn)]);
    }
    return used;
}

// The first flight's first record's check byte.
std::size_t FirstRecordCheckByte(const std::string& data) {
    const std::size_t blockStart = data.find('\n', data.find("$L,")) + 1;
    const auto walked = testing::WalkDataFile(data);
    return blockStart + 15 + testing::RecordLength(walked.flights.at(0).records.at(0)) - 1;
}

// A re-download whose first flight is damaged: that flight's sound copy is the older file's.
// Its other flights are the same bytes in both files: the copy of the file first by name.
TEST(RepeatedFlights, TheReportAndTheTidyTableUseTheSameCopyInEitherOrder) {
    TempDir dir;
    sample::GeneratorOptions options;
    options.flights = 3;
    options.bytesPerFlight = 3000;
    const std::string sound = sample::GenerateDataFile(options);
    std::string damaged = sound;
    damaged[FirstRecordCheckByte(damaged)] ^= 0x01;
    WriteFile(dir.path / "R030315.DAT", sound);
    WriteFile(dir.path / "R030316.DAT", damaged);
    const FileOfFlight expected = {
        {"1", {"R030315.DAT"}}, {"2", {"R030315.DAT"}}, {"3", {"R030315.DAT"}}};
    const std::vector<std::vector<std::string>> orders = {{"R030315.DAT", "R030316.DAT"},
                                                          {"R030316.DAT", "R030315.DAT"}};
    int run = 0;
    for (const std::vector<std::string>& order : orders) {
        SCOPED_TRACE(order.front() + " first");
        const std::string page = "p" + std::to_string(run) + ".html";
        const std::string table = "t" + std::to_string(run) + ".csv";
        const std::string tidy = "tidy" + std::to_string(run++) + ".csv";
        std::vector<std::string> reportArgs = {"-q", "-o", page, "--table", table};
        reportArgs.insert(reportArgs.end(), order.begin(), order.end());
        const RunResult report = RunProgram(kReport, reportArgs, dir.path);
        ASSERT_TRUE(report.status == 0 || report.status == 1) << report.err;
        std::vector<std::string> tidyArgs = {"--tidy", tidy};
        tidyArgs.insert(tidyArgs.end(), order.begin(), order.end());
        const RunResult convert = RunProgram(kConvert, tidyArgs, dir.path);
        ASSERT_TRUE(convert.status == 0 || convert.status == 1) << convert.err;

        const FileOfFlight reported = FilesOfFlights(
            ReadFile(dir.path / table), "file",
            [](const std::vector<std::string>& heading, const std::vector<std::string>& row) {
                return row[Column(heading, "copy_used_from")].empty();
            });
        const FileOfFlight tidied = FilesOfFlights(
            ReadFile(dir.path / tidy), "data_file",
            [](const std::vector<std::string>&, const std::vector<std::string>&) { return true; });
        EXPECT_EQ(reported, expected);
        EXPECT_EQ(tidied, expected);
        const std::string shown = ReadFile(dir.path / page);
        EXPECT_NE(shown.find("the same bytes; the copy in R030315.DAT is used"), std::string::npos);
        EXPECT_NE(shown.find("damaged where the copy used is sound; the copy in R030315.DAT"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace tarvex
