// The phases shaded behind a flight's charts, and what an aircraft's history makes of its
// cruises: the cruise charts across the flights, a flight standing out from the ones before
// it, and flights in another unit. The expected figures come from how the flights were made.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "built_flight.h"
#include "report/report_page.h"

namespace tarvex::report {
namespace {

using testing::BuiltFlight;
using testing::Row;

// A stretch flown at one power setting.
struct Stretch {
    int samples;
    int rpm, map, cht;  // map in tenths
};

// Columns E1, C1, RPM, MAP and FF; each sample wobbles a little (under 2 % of RPM and MAP).
FlightSamples PoweredFlight(const std::vector<Stretch>& stretches, int number, int day) {
    std::vector<Row> rows;
    int wobble = 0;
    for (const Stretch& st : stretches) {
        for (int i = 0; i < st.samples; ++i, ++wobble) {
            const int w = wobble % 3 - 1;
            rows.push_back({1400 + 10 * w, st.cht + w, st.rpm + 30 * w, st.map + 3 * w, 100});
        }
    }
    FlightSamples flight =
        BuiltFlight({{"E1", 2}, {"C1", 11}, {"RPM", 26}, {"MAP", 30}, {"FF", 27}}, rows);
    flight.number = number;
    flight.day = day;
    flight.start = {10, 0, 0};
    flight.bytesHash = static_cast<std::uint64_t>(number);
    return flight;
}

DataFileInfo FileInfo(const char* name) {
    DataFileInfo info;
    info.fileName = name;
    info.aircraftId = "N4711K";
    info.alarmLimits = testing::kLimits;
    return info;
}

// The page's text from the first `start` on, up to the next `end`.
std::string Part(const std::string& page, const std::string& start, const std::string& end) {
    const std::size_t at = page.find(start);
    if (at == std::string::npos) return {};
    return page.substr(at, page.find(end, at) - at);
}

std::vector<std::string> Svgs(const std::string& html) {
    std::vector<std::string> out;
    for (std::size_t at = html.find("<svg"); at != std::string::npos;
         at = html.find("<svg", at + 1))
        out.push_back(html.substr(at, html.find("</svg>", at) - at));
    return out;
}

struct ShadedSpan {
    std::string phase;
    double x, width;
};

std::vector<ShadedSpan> PhaseRects(const std::string& svg) {
    std::vector<ShadedSpan> out;
    const std::regex rect(
        R"re(<rect class="ph-([a-z]+)" x="([-0-9.]+)" y="[-0-9.]+" width="([-0-9.]+)")re");
    for (std::sregex_iterator m(svg.begin(), svg.end(), rect), end; m != end; ++m)
        out.push_back({(*m)[1], std::stod((*m)[2]), std::stod((*m)[3])});
    return out;
}

// Where the chart's own time axis puts a moment (seconds after 10:00:00), from two of its
// clock ticks.
double XOfSeconds(const std::string& svg, double seconds) {
    const std::regex tick(
        R"re(<text class="tick" x="([-0-9.]+)" y="[-0-9.]+" text-anchor="middle">(\d\d):(\d\d)</text>)re");
    std::vector<std::pair<double, double>> ticks;  // seconds, x
    for (std::sregex_iterator m(svg.begin(), svg.end(), tick), end; m != end; ++m) {
        const double at = (std::stoi((*m)[2]) - 10) * 3600.0 + std::stoi((*m)[3]) * 60.0;
        ticks.emplace_back(at, std::stod((*m)[1]));
    }
    if (ticks.size() < 2) {
        ADD_FAILURE() << "fewer than two clock ticks";
        return 0;
    }
    const auto [t0, x0] = ticks.front();
    const auto [t1, x1] = ticks.back();
    return x0 + (seconds - t0) * (x1 - x0) / (t1 - t0);
}

// Ground 1 minute, take-off and climb 3, cruise 10 (its CHT beyond the 415 limit for a
// while), descent 2, ground 1: the phases change at 10:01, 10:04, 10:14 and 10:16.
TEST(PhaseShading, EachChartShadesTheFlightsPhasesFromTheirStartToTheNextOnes) {
    const FlightSamples phased = PoweredFlight({{10, 1000, 120, 300},
                                                {30, 2700, 285, 390},
                                                {50, 2400, 235, 380},
                                                {10, 2400, 235, 430},
                                                {40, 2400, 235, 380},
                                                {20, 2100, 180, 330},
                                                {10, 900, 110, 300}},
                                               7, 15);
    // Four minutes steady is too short for a cruise.
    const FlightSamples noCruise =
        PoweredFlight({{20, 2700, 285, 390}, {40, 2400, 235, 380}, {20, 2100, 180, 330}}, 8, 16);
    const std::string page = ReportPage({{FileInfo("R030316.DAT"), {phased, noCruise}}});

    const std::string section = Part(page, "id=\"a0-f7-", "</section>");
    const std::vector<std::string> charts = Svgs(section);
    ASSERT_EQ(charts.size(), 5U);  // EGT, CHT, RPM, MAP, fuel flow
    for (const std::string& svg : charts) {
        const std::vector<ShadedSpan> rects = PhaseRects(svg);
        ASSERT_EQ(rects.size(), 3U);
        const double bounds[] = {60, 240, 840, 960};
        const char* names[] = {"climb", "cruise", "descent"};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(rects[i].phase, names[i]);
            EXPECT_NEAR(rects[i].x, XOfSeconds(svg, bounds[i]), 0.11) << names[i];
            EXPECT_NEAR(rects[i].x + rects[i].width, XOfSeconds(svg, bounds[i + 1]), 0.16)
                << names[i];
        }
    }
    // The red zone beyond the CHT limit lies over the phases' shades.
    const std::string& cht = charts[1];
    ASSERT_NE(cht.find("class=\"beyond\""), std::string::npos);
    EXPECT_GT(cht.find("class=\"beyond\""), cht.rfind("class=\"ph-"));
    EXPECT_NE(section.find("take-off and climb"), std::string::npos);
    EXPECT_EQ(section.find("No cruise"), std::string::npos);

    const std::string other = Part(page, "id=\"a0-f8-", "</section>");
    EXPECT_NE(other.find("<b>No cruise</b> in this flight"), std::string::npos);
    for (const std::string& svg : Svgs(other)) {
        const std::vector<ShadedSpan> rects = PhaseRects(svg);
        ASSERT_EQ(rects.size(), 2U);
        EXPECT_EQ(rects[0].phase, "climb");
        EXPECT_EQ(rects[1].phase, "descent");
    }
}

}  // namespace
}  // namespace tarvex::report
