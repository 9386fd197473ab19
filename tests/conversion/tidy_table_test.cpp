/*
 * Checks the tidy table by generating synthetic data files, turning them into one table and
 * splitting the text back into fields. Generated makes the bytes, Table surveys each file before
 * it writes the heading and then the rows, and Rows and ColumnOf let a test look up a value by row
 * and column name. The survey comes first because one heading has to serve all the files: a
 * single's channel has its column even beside a twin that lacks it. Repeated flights are checked
 * both by the counts and by comparing whole tables.
 */
#include "conversion/tidy_table.h"

#include <gtest/gtest.h>

#include <sstream>

#include "generator/data_file_generator.h"

namespace tarvex {
namespace {

std::vector<std::uint8_t> Generated(bool twin, int flights, std::uint64_t seed = 1) {
    sample::GeneratorOptions options;
    options.flights = flights;
    options.bytesPerFlight = 3000;
    options.twinEngine = twin;
    options.seed = seed;
    const std::string file = sample::GenerateDataFile(options);
    return {file.begin(), file.end()};
}

// Splits on lineEnd and then on separator, with no treatment of quoted fields. Each row, the last
// included, has to end with lineEnd, since the position found is used as it comes.
std::vector<std::vector<std::string>> Rows(const std::string& text, char separator,
                                           const std::string& lineEnd) {
    std::vector<std::vector<std::string>> rows;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find(lineEnd, at);
        std::vector<std::string> fields;
        std::stringstream line(text.substr(at, end - at));
        std::string field;
        while (std::getline(line, field, separator)) fields.push_back(field);
        // getline gives no field after a closing separator, so the last empty one is added here:
        // "a,b," yields a and b, and this makes it three. Without it such a row would come out
        // narrower than its heading.
        if (!text.empty() && text[end - 1] == separator) fields.emplace_back();
        rows.push_back(fields);
        at = end + lineEnd.size();
    }
    return rows;
}

std::string Table(const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& files,
                  TidyOptions options = {}) {
    TidyTable table(options);
    for (const auto& [name, bytes] : files) table.Survey(name, bytes);
    StringSink sink;
    table.WriteHeading(sink);
    // The index is the file's place in the order of the Survey calls, and the same bytes are
    // handed over again.
    for (std::size_t i = 0; i < files.size(); ++i) table.WriteRows(i, files[i].second, sink);
    return sink.Bytes();
}

// A name not in the heading gives heading.size(), one past the last column, which is how a test
// checks that a column is absent. Such a result must not be used to index a row.
std::size_t ColumnOf(const std::vector<std::string>& heading, const std::string& name) {
    return static_cast<std::size_t>(std::find(heading.begin(), heading.end(), name) -
                                    heading.begin());
}

// A twin's sample is a row per engine with that engine's own values and the shared ones; a
// single's channels that a twin lacks are empty in the twin's rows.
TEST(TidyTable, TwinSamplesAreARowPerEngineBesideASingle) {
    // R1.DAT goes in with a folder before it, and the data_file column is expected to hold the
    // bare name.
    const std::string text =
        Table({{"/data/R1.DAT", Generated(false, 1)}, {"R2.DAT", Generated(true, 1)}});
    const auto rows = Rows(text, ',', "\n");
    const auto& heading = rows[0];
    ASSERT_EQ(std::vector<std::string>(heading.begin(), heading.begin() + 5),
              (std::vector<std::string>{"aircraft", "data_file", "flight", "engine", "time"}));
    for (const char* name : {"E1", "RPM", "OAT", "MARK"})
        EXPECT_LT(ColumnOf(heading, name), heading.size()) << name;
    EXPECT_EQ(ColumnOf(heading, "LE1"), heading.size());  // no engine letter in a name
    std::size_t singles = 0, left = 0, right = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        // Fatal, because the lookups below index the row by positions taken from the heading.
        ASSERT_EQ(rows[r].size(), heading.size()) << r;
        const std::string& engine = rows[r][3];
        if (rows[r][1] == "R1.DAT") {
            ++singles;
            EXPECT_EQ(engine, "");
            EXPECT_NE(rows[r][ColumnOf(heading, "RPM")], "");
        } else {
            EXPECT_EQ(rows[r][1], "R2.DAT");
            (engine == "L" ? left : right)++;
            EXPECT_TRUE(engine == "L" || engine == "R") << engine;
            EXPECT_EQ(rows[r][ColumnOf(heading, "HP")], "");   // a single's channel
            EXPECT_NE(rows[r][ColumnOf(heading, "OAT")], "");  // the aircraft's, on both rows
        }
    }
    EXPECT_GT(singles, 0U);
    EXPECT_GT(left, 0U);
    EXPECT_EQ(left, right);
}

TEST(TidyTable, DecimalCommaAndCrLf) {
    const std::vector<std::uint8_t> file = Generated(false, 2);
    const std::string point = Table({{"R.DAT", file}});
    // The comma now belongs to the numbers, so the fields are separated by semicolons.
    const std::string comma = Table({{"R.DAT", file}}, {true, true});
    const auto pointRows = Rows(point, ',', "\n");
    const auto commaRows = Rows(comma, ';', "\r\n");
    ASSERT_EQ(pointRows.size(), commaRows.size());
    const std::size_t bat = ColumnOf(pointRows[0], "BAT");
    // Records that some BAT value had a decimal point; with whole numbers alone the comparison
    // would pass without testing the comma.
    bool sawTenths = false;
    for (std::size_t r = 1; r < pointRows.size(); ++r) {
        std::string expected = pointRows[r][bat];
        std::replace(expected.begin(), expected.end(), '.', ',');
        EXPECT_EQ(commaRows[r][bat], expected);
        sawTenths = sawTenths || expected.find(',') != std::string::npos;
    }
    EXPECT_TRUE(sawTenths);
    EXPECT_EQ(point.find('\r'), std::string::npos);
}

// The same download given twice, or two downloads that share flights, gives each flight once.
TEST(TidyTable, RepeatedFlightsAreWrittenOnce) {
    const std::vector<std::uint8_t> file = Generated(false, 3);
    TidyTable table({});
    table.Survey("R1.DAT", file);
    table.Survey("R1A.DAT", file);
    table.Survey("R2.DAT", Generated(false, 3, 7));  // other flights of the same numbers and times
    // Three files of three flights make 9 found; the second file repeats the three of the first,
    // which leaves 6 counted.
    EXPECT_EQ(table.FlightsFound(), 9U);
    EXPECT_EQ(table.FlightsCounted(), 6U);
    const std::string once = Table({{"R1.DAT", file}});
    const std::string twice = Table({{"R1.DAT", file}, {"R1A.DAT", file}});
    // The equality covers the data_file column too, so a repeated flight keeps the name it was
    // first surveyed under, R1.DAT.
    EXPECT_EQ(once, twice);
}

// The letter counts only on a twin: RPM on a single starts with R and still gives 0.
TEST(EngineOfHeading, OnlyATwinsLettersNameAnEngine) {
    EXPECT_EQ(EngineOfHeading("RPM", false), 0);
    EXPECT_EQ(EngineOfHeading("RRPM", true), 'R');
    EXPECT_EQ(EngineOfHeading("LE1", true), 'L');
    EXPECT_EQ(EngineOfHeading("OAT", true), 0);
}

}  // namespace
}  // namespace tarvex
