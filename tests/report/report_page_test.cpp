#include "report/report_page.h"

#include <gtest/gtest.h>

#include <regex>

#include "built_flight.h"
#include "report/page_text.h"

namespace tarvex::report {
namespace {

using testing::BuiltFlight;
using testing::kLimits;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

DataFileInfo FileInfo() {
    DataFileInfo info;
    info.fileName = "R030315.DAT";
    info.aircraftId = "N<1>&T";
    info.monitorModel = "700";
    info.monitorVersion = "213";
    info.alarmLimits = kLimits;
    info.flightsListed = 2;
    return info;
}

// C1 crosses 415 for exactly three samples; C2 has a gap of two samples.
FlightSamples HotFlight() {
    return BuiltFlight({{"E1", 2}, {"C1", 11}, {"C2", 12}, {"OIL", 20}, {"BAT", 0}, {"RPM", 26}},
                       {
                           {1400, 400, 380, 180, 140, 2400},
                           {1410, 416, std::nullopt, 181, 140, 2400},
                           {1420, 420, std::nullopt, 182, 141, 2410},
                           {1430, 417, 382, 183, 141, 2420},
                           {1440, 410, 383, 184, 142, 2430},
                       });
}

std::string PageOf(std::vector<FlightSamples> flights) {
    return ReportPage({{FileInfo(), std::move(flights)}});
}

TEST(ReportPage, MarksThePeakBeyondItsLimitAndCountsTheSamples) {
    const std::string whole = PageOf({HotFlight()});
    const std::string page = whole.substr(whole.find("<article"));
    EXPECT_EQ(Count(page, "class=\"over\""), 1U) << "only the CHT peak is beyond its limit";
    EXPECT_NE(whole.substr(0, whole.find("<article")).find("class=\"over\""), std::string::npos)
        << "the history marks C1's peak too";
    EXPECT_NE(page.find("beyond the CHT high limit 415"), std::string::npos);
    EXPECT_NE(page.find("CHT high 0.3&#8239;min <small>(3 samples)</small>"), std::string::npos);
    // The chart shades the zone beyond the CHT limit once (the three samples are one span) and
    // draws the limit line; the oil chart draws both of its limits.
    EXPECT_EQ(Count(page, "class=\"beyond\" data-limit=\"3\""), 1U);
    EXPECT_EQ(Count(page, "class=\"limit\" data-limit=\"3\""), 1U);
    EXPECT_EQ(Count(page, "class=\"limit\" data-limit=\"6\""), 1U);
    EXPECT_EQ(Count(page, "class=\"limit\" data-limit=\"7\""), 1U);
}

TEST(ReportPage, ChartsEveryQuantityTheFlightHasWithGapsForMissingSamples) {
    const std::string page = PageOf({HotFlight()});
    for (const char* title : {">EGT<", ">CHT<", ">Oil temperature<", ">RPM<", ">Voltage<"}) {
        EXPECT_NE(page.find(std::string("<figcaption") + title), std::string::npos) << title;
    }
    EXPECT_EQ(page.find(">Fuel flow<"), std::string::npos);
    EXPECT_EQ(page.find(">Manifold pressure<"), std::string::npos);
    // C2 is drawn as two pieces, the gap left open.
    const std::regex c2Path("stroke=\"#e69f00\" stroke-dasharray=\"7 3\" d=\"([^\"]*)\"");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(page, m, c2Path));
    EXPECT_EQ(Count(m[1].str(), "M"), 2U) << m[1].str();
    // The time axis is labelled with the clock time of the samples.
    EXPECT_NE(page.find(">23:59<"), std::string::npos);
}

TEST(ReportPage, StandsAloneAndEscapesTheFileTexts) {
    const std::string page = PageOf({HotFlight()});
    EXPECT_EQ(page.find("http"), std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_NE(page.find("N&lt;1&gt;&amp;T"), std::string::npos);
    EXPECT_EQ(page.find("N<1>"), std::string::npos);
}

// Text goes onto the page as written (UTF-8); only what would be markup is escaped, and bytes
// that are not UTF-8 become the replacement character.
TEST(PageText, EscapesMarkupAndKeepsUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"R030303 \u00FC.DAT", "R030303 \u00FC.DAT"},
        {"73 \u00B0F", "73 \u00B0F"},
        {"a&b<c>\"d'e", "a&amp;b&lt;c&gt;&quot;d&#39;e"},
        {"\xFC.DAT", "\uFFFD.DAT"},    // Latin-1, not UTF-8
        {"\xE2\x82", "\uFFFD\uFFFD"},  // a sequence cut short
        {"\xC0\xAF", "\uFFFD\uFFFD"},  // an overlong "/"
        {"tab\there", "tab\uFFFDhere"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(Escape(text), shown) << text;
    DataFileInfo info = FileInfo();
    info.fileName = "R030303 \u00FC.DAT";
    const std::string page = ReportPage({{info, {HotFlight()}}});
    EXPECT_NE(page.find("R030303 \u00FC.DAT"), std::string::npos);
    EXPECT_EQ(page.find("??"), std::string::npos);
}

TEST(ReportPage, ListsDamagedFlightsWithWhatHappened) {
    FlightSamples badHeader;
    badHeader.index = 1;
    badHeader.damage.badHeader = true;
    badHeader.damage.headerResidue = 23;
    FlightSamples cut = HotFlight();
    cut.number = 9;
    cut.damage.badRecords = 2;
    cut.damage.endedInsideRecord = true;
    const std::string page = PageOf({cut, badHeader});
    // The damaged flight's values went beyond the CHT limit, but nothing is marked: they may
    // come from garbage. The page says so instead.
    const std::string article = page.substr(page.find("<article"));
    EXPECT_EQ(article.find("class=\"over"), std::string::npos);
    EXPECT_EQ(article.find("class=\"beyond\""), std::string::npos);
    EXPECT_NE(article.find("not judged: damaged data"), std::string::npos);
    EXPECT_NE(page.find("<b>Flight listed 2 (number unknown)</b>: its flight header failed its "
                        "check (ERROR - Bad Flight Header CRC, LineCS=23)"),
              std::string::npos);
    EXPECT_NE(page.find("<b>Flight 9</b>: 2 records failed the check (ERROR - Bad Record CRC)"),
              std::string::npos);
    EXPECT_NE(page.find("<b>Flight 9</b>: the data ends inside a record: cut short, 5 samples"),
              std::string::npos);
    // The flight without samples has no row and no charts.
    EXPECT_EQ(Count(page, "<section class=\"flight\""), 1U);
}

TEST(ReportPage, MarksLowOilDashesMissingValuesAndShowsATwinsVoltageOnce) {
    // Oil falls below 90 (Olo); no EGT, so no spread; the heads only warm, so no cooling.
    const FlightSamples cold =
        BuiltFlight({{"E1", 2}, {"C1", 11}, {"OIL", 20}, {"DIF", 32}, {"CLD", 33}},
                    {{std::nullopt, 380, 95, 0, 2}, {std::nullopt, 385, 85, 0, 3}});
    const std::string single = PageOf({cold});
    const std::string table = single.substr(single.find("<h2>Flights</h2>"));
    EXPECT_NE(table.find("<span class=\"mark\">&#9660;</span> 85</span>&#8211;95&#8239;&#176;F"),
              std::string::npos);
    // EGT max, EGT spread and CHT cooling: no value, a dash each.
    EXPECT_EQ(Count(table.substr(0, table.find("</tbody>")), "<td>&#8211;</td>"), 3U);

    FlightSamples twin = BuiltFlight({{"LC1", 11}, {"RC1", 11}, {"BAT", 0}},
                                     {{380, 390, 120}, {381, 391, 121}, {382, 392, 140}}, true);
    DataFileInfo info = FileInfo();
    info.twinEngine = true;
    const std::string page = ReportPage({{info, {twin}}});
    const std::string flights = page.substr(page.find("<h2>Flights</h2>"));
    // The aircraft's two samples below Vlo are counted once, in a cell of their own.
    EXPECT_EQ(Count(flights.substr(0, flights.find("</tbody>")), "Volts low 0.2&#8239;min"), 1U);
    EXPECT_NE(flights.find("<th class=\"l\">Volts beyond limits</th>"), std::string::npos);
}

}  // namespace
}  // namespace tarvex::report

namespace tarvex::report {
namespace {

TEST(FlightCharts, ATwinShowsEachEngineSideBySideOnOneScale) {
    const FlightSamples twin =
        testing::BuiltFlight({{"LE1", 2}, {"LC1", 11}, {"RE1", 2}, {"RC1", 11}, {"BAT", 0}},
                             {{1400, 300, 1300, 380, 140}, {1410, 310, 1310, 430, 141}}, true);
    const std::vector<Chart> charts =
        BuildFlightCharts(twin, {testing::kLimits, "GPH", true, false, {}});
    std::vector<std::string> titles;
    for (const Chart& c : charts) titles.push_back(c.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"EGT, left engine", "EGT, right engine", "CHT, left engine",
                                        "CHT, right engine", "Voltage"}));
    const Chart& left = charts[2];
    const Chart& right = charts[3];
    ASSERT_TRUE(left.hasSharedRange && right.hasSharedRange);
    EXPECT_EQ(left.sharedLow, 300);
    EXPECT_EQ(left.sharedHigh, 430);
    EXPECT_EQ(right.sharedLow, left.sharedLow);
    EXPECT_EQ(right.sharedHigh, left.sharedHigh);
    // Only the right engine went beyond the CHT limit.
    EXPECT_TRUE(left.beyond.empty());
    ASSERT_EQ(right.beyond.size(), 1U);
    EXPECT_EQ(right.beyond[0].first, 1U);
}

}  // namespace
}  // namespace tarvex::report
