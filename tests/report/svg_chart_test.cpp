// The chart's labels read: the names at the lines' ends and the limits' names neither overlap
// nor leave the frame, measured on the SVG itself.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "report/flight_charts.h"
#include "report/number_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {
namespace {

// The width guess the chart makes for its labels: a bold sans-serif, wide letters wider.
double TextWidth(const std::string& text, double fontSize) {
    // Adds up the width in ems first, so one sum serves both the 11 and the 11.5 font.
    double ems = 0;
    for (char c : text) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character whose first byte was already
        // counted. Skipping them gives a multi-byte character one width, not two or three.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
        // "CHT limit 415" has 13 characters, one of them the wide m: 12 x 0.70 + 1.05 = 9.45 ems,
        // or about 108.7 units at font size 11.5.
        ems += std::string("mwMW").find(c) != std::string::npos ? 1.05 : 0.70;
    }
    return ems * fontSize;
}

// Edges are in SVG units, where y grows downwards, so top is the smaller number of the two.
struct Box {
    std::string text;
    double left, right, top, bottom;
};

// Each label's box: the baseline with three quarters of the font above it, a quarter below.
std::vector<Box> LabelBoxes(const std::string& svg, const std::string& cls, double fontSize) {
    std::vector<Box> boxes;
    // The class must be the first attribute and y must follow x directly. Group 3 takes what
    // stands after y, and that is the only place where the anchor is looked for: an anchor written
    // before x would be swallowed by the first wildcard and the label measured as if it began at
    // x.
    const std::regex text("<text class=\"" + cls +
                          "\"[^>]* x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"([^>]*)>([^<]*)</text>");
    for (std::sregex_iterator m(svg.begin(), svg.end(), text), end; m != end; ++m) {
        const double x = std::stod((*m)[1]);
        const double y = std::stod((*m)[2]);
        const std::string label = (*m)[4];
        const double width = TextWidth(label, fontSize);
        // With the end anchor x is the right edge of the text, otherwise the left edge, so the
        // guessed width is laid off to the left or to the right of it.
        const bool endAnchored = (*m)[3].str().find("text-anchor=\"end\"") != std::string::npos;
        boxes.push_back({label, endAnchored ? x - width : x, endAnchored ? x : x + width,
                         y - fontSize * 0.75, y + fontSize * 0.25});
    }
    return boxes;
}

// Reads the number in the pattern's first group, from the first match in the SVG. A pattern that
// is not found fails the test without stopping it and yields 0.
double Attribute(const std::string& svg, const std::string& pattern) {
    std::smatch m;
    EXPECT_TRUE(std::regex_search(svg, m, std::regex(pattern))) << pattern;
    return m.empty() ? 0 : std::stod(m[1]);
}

// The comparisons are strict, so boxes that merely touch do not overlap: one ending at 91.75 and
// one starting at 91.75 may stand together.
bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A line per entry, flat at `from` and ending at its last value.
Chart ChartOf(const std::vector<std::pair<std::string, std::vector<std::int32_t>>>& lines) {
    Chart chart;
    chart.sampleCount = 0;
    // Numbers follow the order of the entries and not their names: "min" becomes 1 and "max" 2.
    int cylinder = 1;
    for (const auto& [name, values] : lines) {
        ChartSeries series;
        series.name = name;
        series.cylinder = cylinder++;
        ChartRun run;
        // A value's index is its sample number, so each line starts at sample 0 and a shorter list
        // ends further left.
        for (std::size_t s = 0; s < values.size(); ++s) run.push_back({s, values[s]});
        // The longest line sets the chart's length. An entry with one value beside others with two
        // therefore ends before the right edge.
        chart.sampleCount = std::max(chart.sampleCount, values.size());
        series.runs.push_back(run);
        chart.series.push_back(series);
    }
    return chart;
}

struct LabelCase {
    const char* what;
    Chart chart;
};

// Each case crowds the labels in its own way: ends close together, ends on the same value, or a
// limit that coincides with the highest or lowest value drawn.
std::vector<LabelCase> LabelCases() {
    std::vector<LabelCase> cases;
    // The last values are 1400 to 1405, listed out of order, while the lines start up to 50 apart.
    // Labels put exactly at their line's end would lie on top of each other.
    cases.push_back({"six EGT lines ending within 5 degrees", ChartOf({{"1", {1200, 1403}},
                                                                       {"2", {1150, 1401}},
                                                                       {"3", {1180, 1405}},
                                                                       {"4", {1190, 1402}},
                                                                       {"5", {1170, 1400}},
                                                                       {"6", {1160, 1404}}})});
    cases.push_back({"oil max at the top of the scale, min at its foot",
                     ChartOf({{"min", {120, 150, 100}}, {"max", {160, 200, 240}}})});
    cases.push_back({"nine lines ending on one value, one ending early", ChartOf({{"1", {300, 380}},
                                                                                  {"2", {310, 380}},
                                                                                  {"3", {320, 380}},
                                                                                  {"4", {330, 380}},
                                                                                  {"5", {340, 380}},
                                                                                  {"6", {350, 380}},
                                                                                  {"7", {360, 380}},
                                                                                  {"8", {370, 380}},
                                                                                  {"9", {390}}})});
    Chart cooling = ChartOf({{"1", {10, -20, -60}}, {"2", {0, -30, -55}}});
    cooling.limits.push_back({kCld, "shock cooling -60", -60, false, true});
    cases.push_back({"a low limit at the foot of the scale", cooling});
    Chart cht = ChartOf({{"1", {300, 415}}, {"2", {320, 410}}});
    cht.limits.push_back({kChi, "CHT limit 415", 415, true, true});
    cases.push_back({"a high limit at the top of the scale", cht});
    return cases;
}

TEST(ChartLabels, NeverOverlapAndStayInsideTheFrame) {
    for (const LabelCase& c : LabelCases()) {
        SCOPED_TRACE(c.what);
        std::string svg;
        AppendChartSvg(svg, c.chart);
        // Left and right are checked against the whole picture's width, because the names at the
        // lines' ends may stand beside the frame. Top and bottom are checked against the frame
        // itself.
        const double width = Attribute(svg, "viewBox=\"0 0 ([0-9.]+) [0-9.]+\"");
        const double top = Attribute(svg, "<rect class=\"frame\" x=\"[0-9.]+\" y=\"([0-9.]+)\"");
        const double bottom =
            top + Attribute(svg, "<rect class=\"frame\"[^>]* height=\"([0-9.]+)\"");
        // The sizes 11 and 11.5 are passed in and not read from the SVG, so they have to agree
        // with the font sizes the chart gives these two classes.
        std::vector<Box> boxes = LabelBoxes(svg, "direct", 11);
        // Stops here when a label is missing or no longer fits the expression. With no boxes
        // found, the loops below would have nothing to compare and would pass.
        ASSERT_EQ(boxes.size(), c.chart.series.size());
        for (const Box& limit : LabelBoxes(svg, "limit-label", 11.5)) boxes.push_back(limit);
        ASSERT_EQ(boxes.size(), c.chart.series.size() + c.chart.limits.size());
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& b = boxes[i];
            EXPECT_GE(b.left, 0) << b.text;
            EXPECT_LE(b.right, width) << b.text;
            EXPECT_GE(b.top, top) << b.text;
            EXPECT_LE(b.bottom, bottom) << b.text;
            // Starting at i + 1 compares each pair once and never a box with itself: six labels
            // make 15 pairs.
            for (std::size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(Overlap(b, boxes[j])) << b.text << " and " << boxes[j].text;
        }
    }
}

// The last values 1403, 1390 and 1405 are close enough for labels to be moved apart, and moving
// them must not swap them.
TEST(ChartLabels, KeepTheLinesOrderFromTopToBottom) {
    const Chart chart = ChartOf({{"1", {1200, 1403}}, {"2", {1150, 1390}}, {"3", {1180, 1405}}});
    std::string svg;
    AppendChartSvg(svg, chart);
    // Indexed by the label's own text, "1" to "3", so element 0 stays unused. The zeros let the
    // first check below notice that label 1 was not found.
    double top[4] = {};
    for (const Box& b : LabelBoxes(svg, "direct", 11)) top[std::stoi(b.text)] = b.top;
    // Highest value first: 3 above 1 above 2.
    EXPECT_GT(top[1], 0);
    // A smaller y is higher on the page, so the line with the greater last value has the smaller
    // top.
    EXPECT_LT(top[3], top[1]);
    EXPECT_LT(top[1], top[2]);
}

// A history chart from 03/15/03 09:00 over `days`: the dates its time axis is ticked at.
std::vector<std::string> DateTicks(long days) {
    // One line with two points, at the first and the last minute, is enough to stretch the time
    // axis over the whole span.
    Chart chart = ChartOf({{"1", {400}}});
    // A sample is a minute here: 3 days give 4320, and the chart then counts 4321 samples because
    // sample 0 belongs to it too.
    const long span = days * 1440;
    chart.series[0].runs[0].push_back({static_cast<std::size_t>(span), 410});
    chart.sampleCount = static_cast<std::size_t>(span) + 1;
    chart.acrossFlights = true;
    // The year is counted from 1900, so 103 is 2003.
    chart.startDay = DayNumber(103, 3, 15);
    // 540 minutes are 9 hours. As the chart starts after midnight, the first date that can get a
    // tick is the next day, 03/16/03.
    chart.startMinute = 540;
    std::string svg;
    AppendChartSvg(svg, chart);
    std::vector<std::string> ticks;
    // Only texts at y 200 are taken. This keeps the time axis apart from tick labels at other
    // heights.
    const std::regex tick("<text class=\"tick\" x=\"[0-9.]+\" y=\"200\"[^>]*>([^<]*)</text>");
    for (std::sregex_iterator m(svg.begin(), svg.end(), tick), end; m != end; ++m)
        ticks.push_back((*m)[1]);
    return ticks;
}

TEST(HistoryChart, TicksDaysWeeksOrMonthsAsTheSpanAsks) {
    struct Case {
        long days;
        std::vector<std::string> ticks;
    };
    // The step grows with the span so that the dates stay few. Ten days have ten midnights and get
    // every second one; 30 days get every seventh. 400 days, up to 04/18/04, contain 13 firsts of
    // a month, so quarters are used. 800 days would contain nine quarters, so the step becomes
    // half a year.
    const std::vector<Case> cases = {
        {3, {"03/16/03", "03/17/03", "03/18/03"}},
        {10, {"03/16/03", "03/18/03", "03/20/03", "03/22/03", "03/24/03"}},
        {30, {"03/16/03", "03/23/03", "03/30/03", "04/06/03", "04/13/03"}},
        {120, {"04/01/03", "05/01/03", "06/01/03", "07/01/03"}},
        {400,
         {"04/01/03", "07/01/03", "10/01/03", "01/01/04", "04/01/04"}},  // quarters: at most six
        {800, {"07/01/03", "01/01/04", "07/01/04", "01/01/05"}},
    };
    for (const Case& c : cases) EXPECT_EQ(DateTicks(c.days), c.ticks) << c.days << " days";
}

}  // namespace
}  // namespace tarvex::report
