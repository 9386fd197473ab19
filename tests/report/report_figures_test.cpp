// The figures of the page against cases worked out by hand: exceedance counts per limit through
// the real decoder (repeats and not-available samples included), the value axes, a damaged
// alarm line, the history of several files and the notes.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>

#include "built_flight.h"
#include "encoded_file.h"
#include "generator/flight_encoder.h"
#include "report/engine_history.h"
#include "report/flight_notes.h"
#include "report/flight_samples_from_file.h"
#include "report/flight_table_csv.h"
#include "report/report_page.h"
#include "report/svg_chart.h"

namespace tarvex::report {
namespace {

using sample::SampleEncoder;

// Single-engine columns and the sensor bits that show them.
constexpr int kE1 = 2, kE2 = 3, kC1 = 11, kT1 = 20, kOil = 22, kCld = 24, kBat = 28;
// Bit numbers are not column numbers: BAT is bit 0 but column 28, and OIL is bit 20 but column 22.
// Bit 28 selects Fahrenheit. CLD has no bit of its own here.
constexpr std::uint32_t kConfig =
    1U | 1U << 2 | 1U << 3 | 1U << 11 | 1U << 20 | 1U << 21 | 1U << 28;

struct Step {
    std::map<int, std::optional<int>> changes;  // from the baseline; nullopt: not available
    std::uint8_t repeatBefore = 0;              // the sample before, repeated this often first
};

struct LimitCase {
    const char* name;
    std::vector<Step> steps;
    // The order must be that of the alarm limits, because the array is compared whole with the
    // computed counts. A case therefore also checks that the other limits stay at zero; empty
    // braces expect zero for all eight.
    std::array<std::size_t, kAlarmLimitCount> beyond;  // Vhi Vlo DIF Chi CLD Thi Ohi Olo
};

std::string FlightBlock(std::uint16_t number, const std::vector<Step>& steps) {
    sample::FlightStart start;
    start.flightNumber = number;
    start.config = kConfig;
    start.month = 4;
    start.day = 1;
    start.year = 103;
    start.hour = 10;
    std::string block = sample::FlightHeaderBytes(start);
    SampleEncoder encoder(false, kConfig);
    std::vector<Step> all = steps;
    // A plain baseline sample is put before and after the steps, so a crossing both starts and
    // ends inside the flight. Two steps without repeats thus make four samples.
    all.insert(all.begin(), Step{});
    all.push_back(Step{});
    for (const Step& step : all) {
        SampleEncoder::Columns wanted{};
        const std::map<int, int> baseline{{kE1, 1400}, {kE2, 1380}, {kC1, 380}, {kT1, 1500},
                                          {kOil, 180}, {kCld, 0},   {kBat, 140}};
        for (const auto& [column, value] : baseline) wanted[column] = value;
        // Changes are laid over a fresh baseline, not over the step before, so a changed value
        // lasts for one sample unless the next step repeats it.
        for (const auto& [column, value] : step.changes) wanted[column] = value;
        block += encoder.Encode(wanted, step.repeatBefore);
    }
    testing::EvenOut(block);
    return block;
}

std::string DataFile(const std::string& alarmLine, const std::vector<std::string>& blocks) {
    return testing::DataFileOf(alarmLine, "700", blocks);
}

struct Collected final : DataFileSink {
    FileFlights file;
    void TakeHeader(const DataFileInfo& info) override { file.info = info; }
    void TakeFlight(FlightSamples& flight, std::size_t) override { file.flights.push_back(flight); }
};

class DataFileOnDisk : public ::testing::Test {
  protected:
    FileFlights Decode(const std::string& bytes) {
        const auto path = std::filesystem::temp_directory_path() /
                          ("tarvex-figures-" + std::to_string(getpid()) + ".DAT");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before it is decoded.
        std::ofstream(path, std::ios::binary) << bytes;
        Collected sink;
        // The info returned at the end replaces the one the sink was given through TakeHeader.
        sink.file.info = DecodeDataFile(path.string(), sink);
        std::filesystem::remove(path);
        return sink.file;
    }
};

const std::string kAlarmLine = sample::HeaderLine("A,155,125,100,415,60,1650,230,90");

TEST_F(DataFileOnDisk, CountsTheSamplesBeyondEachLimit) {
    // In the repeat case the 420 is written once and then repeated three times before the next
    // baseline sample, which makes 4 beyond. In the gap case one 420 is followed by two samples
    // not available, which must not carry it on, so the count is 1. No step sets a DIF value, so
    // the spread has to come from the EGTs: 1500 - 1399 is 101, beyond 100, and 1500 - 1400 is
    // not.
    const std::vector<LimitCase> cases = {
        {"CHT crossed", {{{{kC1, 416}}}, {{{kC1, 420}}}}, {0, 0, 0, 2, 0, 0, 0, 0}},
        {"CHT exactly at its limit", {{{{kC1, 415}}}, {{{kC1, 415}}}}, {}},
        {"CHT crossed, then not available",
         {{{{kC1, 420}}}, {{{kC1, std::nullopt}}}, {{{kC1, std::nullopt}}}},
         {0, 0, 0, 1, 0, 0, 0, 0}},
        {"CHT crossed during repeated samples",
         {{{{kC1, 420}}}, {{}, 3}},
         {0, 0, 0, 4, 0, 0, 0, 0}},
        {"volts: 12.6, at 12.5, 12.4, 15.6",
         {{{{kBat, 126}}}, {{{kBat, 125}}}, {{{kBat, 124}}}, {{{kBat, 156}}}},
         {1, 1, 0, 0, 0, 0, 0, 0}},
        {"oil 231, at 230, 89, at 90",
         {{{{kOil, 231}}}, {{{kOil, 230}}}, {{{kOil, 89}}}, {{{kOil, 90}}}},
         {0, 0, 0, 0, 0, 0, 1, 1}},
        {"TIT 1651, at 1650", {{{{kT1, 1651}}}, {{{kT1, 1650}}}}, {0, 0, 0, 0, 0, 1, 0, 0}},
        {"cooling 61/min, at 60/min", {{{{kCld, -61}}}, {{{kCld, -60}}}}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"EGT spread 101, at 100",
         {{{{kE1, 1500}, {kE2, 1399}}}, {{{kE1, 1500}, {kE2, 1400}}}},
         {0, 0, 1, 0, 0, 0, 0, 0}},
    };
    std::vector<std::string> blocks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // The cases share one file, so each also shows that counts do not carry over from the
        // flight before it.
        blocks.push_back(FlightBlock(static_cast<std::uint16_t>(i + 1), cases[i].steps));
    }
    const FileFlights file = Decode(DataFile(kAlarmLine, blocks));
    ASSERT_EQ(file.flights.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const FlightSamples& flight = file.flights[i];
        // Counts from a damaged flight would prove nothing, so the test stops here instead of
        // comparing them.
        ASSERT_FALSE(flight.damage.Any()) << cases[i].name;
        const FlightStatistics stats = ComputeFlightStatistics(flight, file.info.alarmLimits);
        EXPECT_EQ(stats.samplesBeyond, cases[i].beyond) << cases[i].name;
    }
    // The repeats are samples of their own: three more than a flight of as many records.
    EXPECT_EQ(file.flights[3].SampleCount(), file.flights[1].SampleCount() + 3);
}

TEST_F(DataFileOnDisk, ADamagedAlarmLineIsNamedAndItsMarksAreUnverified) {
    std::string damaged = kAlarmLine;
    damaged.replace(damaged.find("415"), 3, "915");  // the check digits no longer fit
    std::string badName = sample::HeaderLine("U,N4471T");
    badName.replace(badName.find('*') + 1, 2, "00");
    // The second round damages a line that holds no limits, to show that the doubt falls on the
    // marks when the A line itself failed and not for just any bad header line.
    for (const bool alarmLineBad : {true, false}) {
        SCOPED_TRACE(alarmLineBad ? "A line damaged" : "U line damaged");
        std::string bytes =
            DataFile(alarmLineBad ? damaged : kAlarmLine, {FlightBlock(1, {{{{kC1, 950}}}})});
        // The U line comes first in the file and the damaged one has the same length, so it can be
        // overwritten in place from position 0.
        if (!alarmLineBad) bytes.replace(0, badName.size(), badName);
        const FileFlights file = Decode(bytes);
        const std::string page = ReportPage({file});
        const std::string warning = "alarm limits (A line) failed its check; marks may be wrong";
        // Comparing the two truth values checks both directions: the warning appears in the first
        // round and is absent in the second.
        EXPECT_EQ(page.find(warning) != std::string::npos, alarmLineBad);
        EXPECT_EQ(page.find("class=\"over unverified\"") != std::string::npos, alarmLineBad);
        // The closing quote is left out so that this matches a plain mark as well as an unverified
        // one.
        EXPECT_NE(page.find("class=\"over"), std::string::npos) << "950 is beyond 915 and 415";
        EXPECT_EQ(page.find("Header lines \"U\" failed the check") != std::string::npos,
                  !alarmLineBad);
    }
}

TEST(ValueAxis, TicksAreWholeMultiplesOfTheStep) {
    struct Case {
        double low, high;
        std::vector<std::string> ticks;
    };
    // The steps seen here are 1, 2 or 5 times a power of ten, and the ends move outward to whole
    // steps. From 39.9 to 60.1 a step of 5 would run from 35 to 65 with seven ticks, so 10 is
    // taken, from 30 to 70. A flat series is widened to both sides of its value, and the decimals
    // follow the step: 0.05 needs two.
    const std::vector<Case> cases = {
        {2399, 2399, {"2390", "2395", "2400", "2405", "2410"}},  // a flat series
        {14.0, 14.0, {"13.90", "13.95", "14.00", "14.05", "14.10"}},
        {0, 0, {"-1.0", "-0.5", "0.0", "0.5", "1.0"}},
        {42.5, 47.5, {"42", "44", "46", "48"}},        // ends between ticks
        {40, 60, {"40", "45", "50", "55", "60"}},      // ends on steps
        {39.9, 60.1, {"30", "40", "50", "60", "70"}},  // just past them: the next step up
        {-61, 12, {"-80", "-60", "-40", "-20", "0", "20"}},
    };
    for (const Case& c : cases) {
        const AxisScale axis = ChooseAxis(c.low, c.high);
        EXPECT_EQ(TickTexts(axis), c.ticks) << c.low << ".." << c.high;
        // Whatever step is chosen, the data must lie within the axis, or a curve would leave its
        // chart.
        EXPECT_LE(axis.low, c.low);
        EXPECT_GE(axis.high, c.high);
    }
}

FlightSamples Flight(int number, int day, int hour, std::size_t bytes) {
    FlightSamples f = testing::BuiltFlight({{"E1", 2}, {"C1", 11}, {"OIL", 20}},
                                           {{1400, 380 + number, 180}, {1410, 390, 181}});
    f.number = number;
    f.day = day;
    f.start = {hour, 0, 0};
    // A built flight has no file bytes, so their count and hash are set by hand. The hash depends
    // on the number alone, so two calls with the same arguments give flights that pass for copies
    // of each other.
    f.byteCount = bytes;
    f.bytesHash = 1000 + static_cast<std::uint64_t>(number);
    return f;
}

DataFileInfo FileOf(const char* name, const char* aircraft) {
    DataFileInfo info;
    info.alarmLimits = testing::kLimits;
    info.flightsListed = 2;
    info.fileName = name;
    info.aircraftId = aircraft;
    return info;
}

std::vector<int> NumbersOf(const std::vector<const FlightSummary*>& flights) {
    std::vector<int> numbers;
    for (const FlightSummary* f : flights) numbers.push_back(f->number);
    return numbers;
}

// Two aircraft with the same flight numbers and dates, one re-downloaded with its copy of
// flight 2 cut short: each aircraft counts its own flights once, in time order, and the files
// given in either order make the same page.
TEST(AircraftHistory, EachAircraftCountsItsFlightsOnceInTimeOrderWhateverTheFileOrder) {
    FlightSamples cutShort = Flight(2, 16, 7, 400);
    cutShort.damage.endedInsideRecord = true;
    cutShort.bytesHash = 9;
    const std::vector<FileFlights> forward = {
        {FileOf("R030316.DAT", "N4711K"), {Flight(1, 15, 9, 500), Flight(2, 16, 7, 500)}},
        {FileOf("R030317.DAT", "N4711K"), {cutShort, Flight(3, 17, 8, 600)}},
        {FileOf("R030318.DAT", "N2215K"), {Flight(2, 14, 9, 500), Flight(1, 15, 9, 500)}},
        {FileOf("R030319.DAT", " "), {Flight(5, 1, 9, 500)}},
    };
    const std::vector<FileFlights> backward(forward.rbegin(), forward.rend());
    for (const auto* files : {&forward, &backward}) {
        ReportBuilder builder;
        for (const FileFlights& file : *files) {
            builder.StartFile(file.info);
            for (const FlightSamples& f : file.flights) builder.TakeFlight(f);
            builder.FinishFile(file.info);
        }
        builder.Finish();
        const auto& aircraft = builder.Aircraft();
        ASSERT_EQ(aircraft.size(), 3U);
        EXPECT_EQ(aircraft[0].name, "N2215K");
        EXPECT_EQ(NumbersOf(aircraft[0].flights), (std::vector<int>{2, 1}));
        EXPECT_EQ(aircraft[1].name, "N4711K");
        EXPECT_EQ(NumbersOf(aircraft[1].flights), (std::vector<int>{1, 2, 3}));
        ASSERT_EQ(aircraft[1].copiesLeftOut.size(), 1U);
        const FlightSummary& leftOut = *aircraft[1].copiesLeftOut[0];
        EXPECT_TRUE(leftOut.CutShort());
        EXPECT_EQ(leftOut.leftOut, LeftOut::kDamaged);
        EXPECT_EQ(builder.Files()[static_cast<std::size_t>(leftOut.usedFile)].info.fileName,
                  "R030316.DAT");
        EXPECT_EQ(aircraft[2].name, "R030319.DAT");
        EXPECT_EQ(aircraft[2].unnamedBecause, "its aircraft line (U) names no aircraft");
    }
    const std::string page = ReportPage(forward);
    EXPECT_EQ(page, ReportPage(backward));
    EXPECT_NE(page.find("1 copy of a flight was left out"), std::string::npos);
    EXPECT_NE(page.find("damaged where the copy used is sound; the copy in R030316.DAT is used"),
              std::string::npos);
    EXPECT_NE(page.find("This aircraft is named by its data file"), std::string::npos);
    // --aircraft: only the one asked for.
    PageOptions only;
    only.aircraft = {"N2215K"};
    const std::string limited = ReportPage(forward, only);
    EXPECT_EQ(limited.find("N4711K"), std::string::npos);
    EXPECT_NE(limited.find("R030318.DAT"), std::string::npos);
}

// The text of the page's first element of the class, up to its end tag.
std::string ElementOf(const std::string& page, const std::string& start, const std::string& end) {
    const std::size_t at = page.find(start);
    if (at == std::string::npos) return {};
    return page.substr(at, page.find(end, at) - at);
}

FlightSamples TwinFlight(int number, int day, int rightCht) {
    FlightSamples f = testing::BuiltFlight(
        {{"LE1", 2}, {"LC1", 11}, {"LOIL", 20}, {"RE1", 2}, {"RC1", 11}, {"ROIL", 20}},
        {{1400, 350, 180, 1300, rightCht, 170}, {1410, 360, 181, 1310, rightCht, 171}}, true);
    f.number = number;
    f.day = day;
    f.start = {9, 0, 0};
    f.bytesHash = 2000 + static_cast<std::uint64_t>(number);
    return f;
}

std::vector<std::string> Captions(const std::string& html) {
    std::vector<std::string> captions;
    const std::regex caption("<figcaption>([^<]*)");
    for (std::sregex_iterator m(html.begin(), html.end(), caption), end; m != end; ++m)
        captions.push_back((*m)[1]);
    return captions;
}

// The value ticks of each chart of the page, in order.
std::vector<std::vector<std::string>> ValueTicks(const std::string& html) {
    std::vector<std::vector<std::string>> charts;
    const std::regex tick("<text class=\"tick\" x=\"44\"[^>]*>([^<]*)</text>");
    for (std::size_t at = html.find("<svg"); at != std::string::npos;
         at = html.find("<svg", at + 1)) {
        const std::string svg = html.substr(at, html.find("</svg>", at) - at);
        charts.emplace_back();
        for (std::sregex_iterator m(svg.begin(), svg.end(), tick), end; m != end; ++m)
            charts.back().push_back((*m)[1]);
    }
    return charts;
}

// A twin's history: each quantity's left and right engine charts side by side (the grid's
// two columns), on the same value scale though the right engine runs far hotter.
TEST(AircraftHistory, ATwinsEnginesStandSideBySideOnOneScale) {
    DataFileInfo info = FileOf("R030316.DAT", "N4711K");
    info.twinEngine = true;
    const std::string page = ReportPage({{info, {TwinFlight(1, 15, 300), TwinFlight(2, 16, 460)}}});
    const std::string history = ElementOf(page, "<div class=\"charts history\"", "</div>");
    EXPECT_EQ(Captions(history),
              (std::vector<std::string>{
                  "Peak CHT by cylinder, left engine", "Peak CHT by cylinder, right engine",
                  "Peak EGT by cylinder, left engine", "Peak EGT by cylinder, right engine",
                  "Oil temperature min and max, left engine",
                  "Oil temperature min and max, right engine"}));
    const auto ticks = ValueTicks(history);
    ASSERT_EQ(ticks.size(), 6U);
    for (std::size_t pair = 0; pair < 6; pair += 2) {
        EXPECT_FALSE(ticks[pair].empty());
        EXPECT_EQ(ticks[pair], ticks[pair + 1]) << Captions(history)[pair];
    }
    // The left CHT (360 at most) is drawn on the scale the right engine's 460 needs.
    EXPECT_EQ(ticks[0].back(), "500");
}

// A damaged flight's peaks are hollow points beside the history's lines, one per line it
// would be on; its sound neighbours stay joined.
TEST(AircraftHistory, ADamagedFlightIsDrawnHollow) {
    FlightSamples cutShort = Flight(2, 16, 7, 400);
    cutShort.damage.endedInsideRecord = true;
    const std::vector<FileFlights> files = {
        {FileOf("R030316.DAT", "N4711K"), {Flight(1, 15, 9, 500), cutShort, Flight(3, 17, 8, 500)}},
    };
    const std::string history =
        ElementOf(ReportPage(files), "<div class=\"charts history\"", "</div>");
    // CHT, EGT, oil min and oil max.
    std::size_t hollow = 0;
    for (std::size_t at = history.find("class=\"damaged\""); at != std::string::npos;
         at = history.find("class=\"damaged\"", at + 1))
        ++hollow;
    EXPECT_EQ(hollow, 4U);
    // The CHT line joins flights 1 and 3 directly: one move and one step.
    const std::regex line("<path class=\"series\"[^>]* d=\"M[-0-9.]+ [-0-9.]+l[-0-9.]+ [-0-9.]+\"");
    EXPECT_TRUE(std::regex_search(history, line));

    const std::vector<FileFlights> sound = {
        {FileOf("R030316.DAT", "N4711K"), {Flight(1, 15, 9, 500), Flight(3, 17, 8, 500)}}};
    EXPECT_EQ(ReportPage(sound).find("class=\"damaged\""), std::string::npos);
}

// An aircraft of more flights than the tables list: the tables and notes keep its most recent
// ones in time order whatever the files' order, a file of only older flights says so instead
// of its table, and the history's totals and the table file still count every flight.
TEST(AircraftHistory, TheTablesListTheMostRecentFlightsAndSayWhereTheRestAre) {
    const std::vector<FileFlights> forward = {
        {FileOf("R030318.DAT", "N4711K"), {Flight(3, 17, 8, 500), Flight(4, 18, 9, 500)}},
        {FileOf("R030316.DAT", "N4711K"), {Flight(1, 15, 9, 500), Flight(2, 16, 7, 500)}},
    };
    const std::vector<FileFlights> backward(forward.rbegin(), forward.rend());
    PageOptions options;
    options.rowsListed = 3;
    for (const auto* files : {&forward, &backward}) {
        const std::string page = ReportPage(*files, options);
        const std::string history = ElementOf(page, "class=\"history-table\"", "</table>");
        EXPECT_EQ(history.find(">1</a>"), std::string::npos);
        EXPECT_EQ(history.find("<td>1</td>"), std::string::npos);
        std::size_t rows = 0;
        for (std::size_t at = history.find("<tr><td"); at != std::string::npos;
             at = history.find("<tr><td", at + 1)) {
            ++rows;
        }
        EXPECT_EQ(rows, 3U);
        EXPECT_NE(page.find("show the 3 most recent of the 4 flights"), std::string::npos);
        EXPECT_NE(page.find("1 earlier flight of this data file is not in this table"),
                  std::string::npos);
        EXPECT_NE(ElementOf(page, "class=\"aircraft-list\"", "</table>").find("<td>4</td>"),
                  std::string::npos);
    }
    options.rowsListed = 2;
    const std::string page = ReportPage(forward, options);
    const std::string older = ElementOf(page, "R030316.DAT", "</article>");
    EXPECT_EQ(older.find("<table class=\"flights\""), std::string::npos);
    EXPECT_NE(older.find("2 earlier flights of this data file are not in this table"),
              std::string::npos);
    ReportBuilder builder(options);
    for (const FileFlights& file : forward) {
        builder.StartFile(file.info);
        for (const FlightSamples& f : file.flights) builder.TakeFlight(f);
        builder.FinishFile(file.info);
    }
    builder.Finish();
    std::string table;
    for (const DataFileReport& file : builder.Files()) {
        table += FlightTableCsvRows(file, builder.Files());
    }
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
}

TEST(FlightFigures, NoValueIsShownAsADashAndLimitsFollowTheFlightsUnit) {
    // The heads only warm (CLD never negative) and no EGT is available.
    const FlightSamples flight =
        testing::BuiltFlight({{"E1", 2}, {"C1", 11}, {"DIF", 32}, {"CLD", 33}},
                             {{std::nullopt, 380, 0, 5}, {std::nullopt, 390, 0, 10}});
    const FlightStatistics stats = ComputeFlightStatistics(flight, testing::kLimits);
    // A rate above zero is warming, so a flight without a negative CLD has no fastest cooling at
    // all, rather than one of 0.
    EXPECT_FALSE(stats.engines[0].coolingFastest.present);
    // DIF reads 0 in both rows, but with no EGT available that is not a spread.
    EXPECT_FALSE(stats.engines[0].spreadHigh.present);
    const AlarmLimits celsius = LimitsInUnit(testing::kLimits, 'F', 'C');
    // Temperatures are shifted and scaled, (415 - 32) * 5 / 9 = 213, while differences and rates
    // are scaled alone, 100 * 5 / 9 = 56 and 60 * 5 / 9 = 33. Results are rounded and the volts
    // stay as they are.
    EXPECT_EQ(celsius, (AlarmLimits{155, 125, 56, 213, 33, 899, 110, 32}));
    EXPECT_EQ(LimitsInUnit(celsius, 'C', 'C'), celsius);
}

TEST(FlightFigures, AFlightInTheOtherUnitIsJudgedAgainstTheLimitsConverted) {
    // The monitor's limits are in the unit of the file's first flight: Celsius here.
    DataFileInfo info;
    info.alarmLimits = LimitsInUnit(testing::kLimits, 'F', 'C');  // CHT 213 C
    FlightSamples celsius = testing::BuiltFlight({{"C1", 11}}, {{200}, {214}});
    celsius.engineUnit = 'C';
    FlightSamples fahrenheit = testing::BuiltFlight({{"C1", 11}}, {{414}, {416}, {420}});
    // BuiltFlight gives each flight the number 7 and the same date and start, so the second needs
    // a number of its own.
    fahrenheit.number = 8;
    ReportBuilder builder;
    builder.StartFile(info);
    // Prepared side by side before the first is taken: the second takes its own unit for the
    // limits' until it is taken.
    PreparedFlight first = builder.Prepare(celsius);
    PreparedFlight second = builder.Prepare(fahrenheit);
    // Flights are taken in file order, since the first one settles the unit of the limits.
    builder.TakeFlight(std::move(first), celsius);
    builder.TakeFlight(std::move(second), fahrenheit);
    const auto& flights = builder.Files().back().flights;
    EXPECT_EQ(flights[0].stats.samplesBeyond[kChi], 1U);
    EXPECT_EQ(flights[1].limits[kChi], 415);
    // 416 and 420 are beyond 415. Had 213 been read as Fahrenheit, all three samples would count.
    EXPECT_EQ(flights[1].stats.samplesBeyond[kChi], 2U);
}

TEST(FlightNotes, DropoutsAndJumpsAreNotedByTheirStatedRules) {
    std::vector<testing::Row> rows;
    for (int s = 0; s < 40; ++s) {
        const bool dropout = s >= 5 && s < 15;    // ten samples: noted
        const bool shortGap = s >= 20 && s < 29;  // nine: not
        const int cht = s == 32 ? 431 : 380;      // jumps of 51, then back
        // The dip at sample 35 goes from 380 to 330 and back, a change of exactly 50 each way,
        // which the rule does not count.
        rows.push_back({dropout ? std::nullopt : std::optional<int>(1400),
                        shortGap ? std::nullopt : std::optional<int>(cht - (s == 35 ? 50 : 0))});
    }
    const FlightSamples flight = testing::BuiltFlight({{"E1", 2}, {"C1", 11}}, rows);
    const std::vector<FlightNote> notes = ProbeNotes(flight);
    ASSERT_EQ(notes.size(), 2U);
    // Samples are 6 s apart from 23:59:00, so sample 5 is 23:59:30 and sample 14, 84 s after the
    // start, is 00:00:24: the clock has to run past midnight.
    EXPECT_EQ(notes[0].text,
              "E1 probe dropped out: 23:59:30-00:00:24 (10 samples). Rule: not available for 10 "
              "samples (1 min) or more in a row.");
    EXPECT_EQ(notes[1].text,
              "C1 erratic: 2 jumps from one sample to the next, the largest 51 \u00B0F, first at "
              "00:02:12. Rule: a change of more than 50 \u00B0F within 6 s.");
}

EngineStatistics Peaks(std::vector<int> cht) {
    EngineStatistics e;
    for (std::size_t c = 0; c < cht.size(); ++c) e.chtByCylinder[c] = {true, cht[c]};
    return e;
}

// A cylinder is noted when it starts leading, by the margin, having seldom led before.
TEST(FlightNotes, ALeaderIsNotedOnceWhenItStartsLeadingByTheMargin) {
    struct Case {
        const char* name;
        std::vector<std::vector<int>> flights;  // CHT peaks of cylinders 1..4, flight by flight
        std::vector<std::size_t> noted;         // the flights with a note
    };
    const std::vector<int> one = {400, 380, 380, 380};
    const std::vector<Case> cases = {
        {"a new leader, then it keeps leading",
         {one, one, one, one, one, {380, 380, 400, 380}, {380, 380, 401, 380}},
         {5}},
        {"a three-way tie has no leader", {one, one, one, one, one, {405, 380, 405, 405}}, {}},
        {"4 degrees over the next is no lead", {one, one, one, one, one, {400, 380, 404, 380}}, {}},
        {"5 degrees over the next is", {one, one, one, one, one, {400, 380, 405, 380}}, {5}},
        {"fewer than five flights before", {one, one, one, one, {380, 380, 400, 380}}, {}},
    };
    for (const Case& c : cases) {
        LeaderHistory history;
        std::vector<std::size_t> noted;
        for (std::size_t i = 0; i < c.flights.size(); ++i) {
            if (!LeaderNotes(Peaks(c.flights[i]), "", 'F', history).empty()) noted.push_back(i);
        }
        EXPECT_EQ(noted, c.noted) << c.name;
    }
    LeaderHistory history;
    for (int i = 0; i < 5; ++i) (void)LeaderNotes(Peaks(one), "", 'F', history);
    const std::vector<FlightNote> notes =
        LeaderNotes(Peaks({380, 380, 400, 380}), "", 'F', history);
    ASSERT_EQ(notes.size(), 1U);
    EXPECT_EQ(notes[0].text.substr(0, 58),
              "cyl 3 had the highest CHT peak, which it had in 0 of the 5");
}

// The note names the cylinder the flights table does: the one whose peak is highest.
TEST(FlightNotes, TheLeaderIsTheTablesCylinder) {
    const FlightSamples flight = testing::BuiltFlight(
        {{"C1", 11}, {"C2", 12}, {"C3", 13}}, {{400, 380, 390}, {390, 380, 412}, {405, 380, 380}});
    const EngineStatistics e = ComputeFlightStatistics(flight, testing::kLimits).engines[0];
    EXPECT_EQ(LeadingCylinder(e.chtByCylinder, 'F'), e.chtHigh.cylinder);
    EXPECT_EQ(e.chtHigh.cylinder, 3);
}

}  // namespace
}  // namespace tarvex::report
