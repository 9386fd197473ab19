#include "report/svg_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "decoding/csv_line.h"
#include "report/number_text.h"

namespace tarvex::report {

namespace {

constexpr int kHeight = 214;
constexpr int kLeft = 48;
constexpr int kTop = 28;
constexpr int kBottom = 186;
constexpr int kPlotHeight = kBottom - kTop;
constexpr int kPlotRight = kLeft + kPlotWidth;
// The sizes the page's style sheet gives the labels (.direct, .limit-label).
constexpr double kDirectFont = 11;
constexpr double kLimitFont = 11.5;
// Line names stand right of the plot, in a margin every chart keeps for three characters so
// charts side by side share one size; a longer name widens its chart.
constexpr double kLabelGap = 4;
constexpr int kMinWidth = kPlotRight + 34;

// A text's width at a font size, judged from its characters: wide letters count more, so the
// guess errs on the wide side for the bold sans-serif the page uses.
double TextWidth(std::string_view text, double fontSize) {
    double ems = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;  // inside a UTF-8 sequence
        ems += std::string_view("mwMW").find(c) != std::string_view::npos ? 1.05 : 0.70;
    }
    return ems * fontSize;
}

// Okabe and Ito's colours, which stay apart under the common colour-vision deficiencies, each
// with its own dash pattern, so cylinders are told apart without colour too; red is kept for
// the limits and the vermilion, nearest to it, comes last.
struct SeriesStyle {
    std::string_view colour;
    std::string_view dashes;  // empty: a solid line
};
constexpr std::array<SeriesStyle, 10> kSeriesStyles = {{
    {"#1a1a6e", ""},
    {"#0072b2", ""},
    {"#e69f00", "7 3"},
    {"#009e73", "2 2.5"},
    {"#cc79a7", "9 3 2 3"},
    {"#56b4e9", "4 2"},
    {"#000000", "1.5 3"},
    {"#b59a00", "12 3"},
    {"#d55e00", "5 2 1 2"},
    {"#555555", "3 4"},
}};

const SeriesStyle& StyleOf(const ChartSeries& series) {
    return kSeriesStyles[static_cast<std::size_t>(std::clamp(series.cylinder, 0, 9))];
}

std::string_view ColourOf(const ChartSeries& series) {
    return StyleOf(series).colour;
}

std::string DashAttribute(const ChartSeries& series) {
    const std::string_view dashes = StyleOf(series).dashes;
    return dashes.empty() ? "" : " stroke-dasharray=\"" + std::string(dashes) + "\"";
}

double Shown(std::int32_t raw, bool tenths) {
    return tenths ? raw / 10.0 : raw;
}

struct Range {
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    bool Empty() const { return low > high; }
    void Take(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

Range DataRange(const Chart& chart) {
    Range range;
    for (const ChartSeries& series : chart.series) {
        for (const ChartRun& run : series.runs) {
            for (const ChartPoint& p : run) range.Take(Shown(p.raw, series.tenths));
        }
        for (const ChartBand& band : series.bands) {
            range.Take(Shown(band.low, series.tenths));
            range.Take(Shown(band.high, series.tenths));
        }
        for (const ChartPoint& p : series.hollow) range.Take(Shown(p.raw, series.tenths));
    }
    return range;
}

bool LimitTenths(const Chart& chart) {
    return !chart.series.empty() && chart.series.front().tenths;
}

// A limit line belongs on the chart when the values went beyond it, when it lies near them,
// or always for the limits a pilot checks the chart against; a limit far off would squash the
// lines into a band.
bool ShowsLimit(const Chart& chart, const Range& data, std::size_t l) {
    const LimitLine& line = chart.limits[l];
    const double v = Shown(line.raw, LimitTenths(chart));
    const double reach = std::max(data.high - data.low, 1.0) * 0.6;
    const bool crossed = std::any_of(chart.beyond.begin(), chart.beyond.end(),
                                     [l](const SampleSpan& span) { return span.line == l; });
    return line.always || crossed || (v >= data.low - reach && v <= data.high + reach);
}

struct Scale {
    double low = 0, high = 1, step = 1;
    int decimals = 0;
    double Y(double v) const { return kBottom - (v - low) / (high - low) * kPlotHeight; }
};

Scale ValueScale(const Chart& chart, Range range) {
    if (chart.hasSharedRange) {
        range.Take(chart.sharedLow);
        range.Take(chart.sharedHigh);
    }
    for (std::size_t l = 0; l < chart.limits.size(); ++l) {
        if (ShowsLimit(chart, range, l)) range.Take(Shown(chart.limits[l].raw, LimitTenths(chart)));
    }
    const AxisScale axis = ChooseAxis(range.low, range.high);
    return {axis.low, axis.high, axis.step, axis.decimals};
}

double X(const Chart& chart, std::size_t sample) {
    const std::size_t last = chart.sampleCount > 1 ? chart.sampleCount - 1 : 1;
    return kLeft + static_cast<double>(sample) * kPlotWidth / static_cast<double>(last);
}

// The tick values: whole multiples of the step, counted as integers so no sum drifts.
std::vector<double> TickValues(double low, double high, double step) {
    std::vector<double> ticks;
    const auto first = static_cast<long long>(std::llround(low / step));
    const auto last = static_cast<long long>(std::llround(high / step));
    for (long long k = first; k <= last; ++k) ticks.push_back(static_cast<double>(k) * step);
    return ticks;
}

void AppendYAxis(std::string& out, const Scale& scale) {
    for (double v : TickValues(scale.low, scale.high, scale.step)) {
        const double y = scale.Y(v);
        out += "<line class=\"grid\" x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
               std::to_string(kLeft + kPlotWidth) + "\" y1=\"" + Fixed(y, 1) + "\" y2=\"" +
               Fixed(y, 1) + "\"/><text class=\"tick\" x=\"" + std::to_string(kLeft - 4) +
               "\" y=\"" + Fixed(y + 3.5, 1) + "\" text-anchor=\"end\">" +
               Fixed(v, scale.decimals) + "</text>";
    }
}

// A chart across flights: ticks on days, weeks, months or years, as many as fit (at most
// six), labelled with the date.
void AppendDateAxis(std::string& out, const Chart& chart) {
    const long firstMinute = chart.startDay * 1440L + chart.startMinute;
    const long spanMinutes = static_cast<long>(chart.sampleCount > 1 ? chart.sampleCount - 1 : 1);
    const long lastDay = (firstMinute + spanMinutes) / 1440;
    const long days = lastDay - chart.startDay + 1;
    std::vector<long> ticks;  // day numbers
    if (days <= 42) {
        const long every = days <= 6 ? 1 : days <= 14 ? 2 : 7;
        for (long d = chart.startDay + 1; d <= lastDay; d += every) ticks.push_back(d);
    } else {
        int year = 0, month = 0, day = 0;
        DateOfDay(chart.startDay, year, month, day);
        const long months = days / 30 + 1;
        int every = 1;
        for (int m : {1, 2, 3, 6, 12, 24, 60}) {
            every = m;
            if (months / m <= 6) break;
        }
        for (int y = year, m = month + 1;; ++m) {
            if (m > 12) {
                m = 1;
                ++y;
            }
            const long d = DayNumber(y, m, 1);
            if (d > lastDay) break;
            if (((y * 12 + m - 1) % every) == 0) ticks.push_back(d);
        }
    }
    for (long d : ticks) {
        const double x = kLeft + static_cast<double>(d * 1440L - firstMinute) * kPlotWidth /
                                     static_cast<double>(spanMinutes);
        int year = 0, month = 0, day = 0;
        DateOfDay(d, year, month, day);
        const char* anchor = x > kLeft + kPlotWidth - 24 ? "end" : "middle";
        out += "<line class=\"grid\" x1=\"" + Fixed(x, 1) + "\" x2=\"" + Fixed(x, 1) + "\" y1=\"" +
               std::to_string(kTop) + "\" y2=\"" + std::to_string(kBottom) +
               "\"/><text class=\"tick\" x=\"" + Fixed(x, 1) + "\" y=\"" +
               std::to_string(kBottom + 14) + "\" text-anchor=\"" + anchor + "\">" +
               DateText(month, day, year) + "</text>";
    }
}

// The pilot's MARK presses: a tick up from the time axis, labelled M; presses closer than a
// few pixels are one tick, labelled with their count.
void AppendMarks(std::string& out, const Chart& chart) {
    constexpr double kMerged = 4;
    for (std::size_t i = 0; i < chart.marks.size();) {
        const double x = X(chart, chart.marks[i]);
        std::size_t end = i + 1;
        while (end < chart.marks.size() && X(chart, chart.marks[end]) - x < kMerged) ++end;
        const std::string label =
            end - i == 1 ? std::string("M") : "M&#215;" + std::to_string(end - i);
        out += "<g class=\"mark-event\"><line x1=\"" + Fixed(x, 1) + "\" x2=\"" + Fixed(x, 1) +
               "\" y1=\"" + std::to_string(kBottom) + "\" y2=\"" + std::to_string(kBottom - 10) +
               "\"/><text x=\"" + Fixed(x + 2, 1) + "\" y=\"" + std::to_string(kBottom - 3) +
               "\">" + label + "</text></g>";
        i = end;
    }
}

// Ticks on whole clock minutes, at most six of them.
void AppendTimeAxis(std::string& out, const Chart& chart) {
    if (chart.acrossFlights) {
        AppendDateAxis(out, chart);
        return;
    }
    const long seconds =
        static_cast<long>(chart.sampleCount > 0 ? chart.sampleCount - 1 : 0) * kSampleSeconds;
    long step = 60;
    for (long minutes : {1L, 2L, 5L, 10L, 15L, 20L, 30L, 60L, 120L, 180L, 360L}) {
        step = minutes * 60;
        if (seconds / step <= 5) break;
    }
    const long start = chart.start.hour * 3600L + chart.start.minute * 60L + chart.start.second;
    const double span = seconds > 0 ? static_cast<double>(seconds) : 1.0;
    for (long t = (step - start % step) % step; t <= seconds; t += step) {
        const double x = kLeft + static_cast<double>(t) * kPlotWidth / span;
        const ClockTime clock = ClockAfter(chart.start, t);
        out += "<line class=\"grid\" x1=\"" + Fixed(x, 1) + "\" x2=\"" + Fixed(x, 1) + "\" y1=\"" +
               std::to_string(kTop) + "\" y2=\"" + std::to_string(kBottom) +
               "\"/><text class=\"tick\" x=\"" + Fixed(x, 1) + "\" y=\"" +
               std::to_string(kBottom + 14) + "\" text-anchor=\"middle\">" + HourMinuteText(clock) +
               "</text>";
    }
}

const char* PhaseClass(FlightPhase phase) {
    switch (phase) {
        case FlightPhase::kClimb:
            return "ph-climb";
        case FlightPhase::kCruise:
            return "ph-cruise";
        default:
            return "ph-descent";
    }
}

// Each phase is one rect the plot's height, from its first sample to the next phase's first,
// so the phases meet without a seam; drawn first, everything else lies over it.
void AppendPhaseShading(std::string& out, const Chart& chart) {
    for (const PhaseSpan& span : chart.phases) {
        const double x0 = X(chart, span.first);
        const double x1 =
            span.last + 1 < chart.sampleCount ? X(chart, span.last + 1) : X(chart, span.last);
        out += std::string("<rect class=\"") + PhaseClass(span.phase) + "\" x=\"" + Fixed(x0, 1) +
               "\" y=\"" + std::to_string(kTop) + "\" width=\"" + Fixed(std::max(x1 - x0, 0.5), 1) +
               "\" height=\"" + std::to_string(kPlotHeight) + "\"/>";
    }
}

// The zone beyond a limit is shaded for as long as the values were in it.
void AppendBeyondSpans(std::string& out, const Chart& chart, const Scale& scale) {
    for (const SampleSpan& span : chart.beyond) {
        const LimitLine& line = chart.limits[span.line];
        const double limitY = std::clamp(scale.Y(Shown(line.raw, LimitTenths(chart))),
                                         static_cast<double>(kTop), static_cast<double>(kBottom));
        const double y0 = line.high ? kTop : limitY;
        const double height = line.high ? limitY - kTop : kBottom - limitY;
        const double x0 = X(chart, span.first) - 0.75;
        const double width = std::max(X(chart, span.last) - X(chart, span.first) + 1.5, 1.5);
        out += "<rect class=\"beyond\" data-limit=\"" + std::to_string(line.limit) + "\" x=\"" +
               Fixed(x0, 1) + "\" y=\"" + Fixed(y0, 1) + "\" width=\"" + Fixed(width, 1) +
               "\" height=\"" + Fixed(height, 1) + "\"/>";
    }
}

// A limit's name sits on the side of its line away from the values it guards, unless that
// would take it out of the plot, onto the tick labels or the legend: then on the other side.
double LimitLabelY(double lineY, bool high) {
    const double above = lineY - 3;
    const double below = lineY + kLimitFont;
    const bool aboveFits = above - kLimitFont * 0.75 >= kTop;
    const bool belowFits = below + kLimitFont * 0.25 <= kBottom;
    if (high) return aboveFits || !belowFits ? std::max(above, kTop + kLimitFont * 0.75) : below;
    return belowFits || !aboveFits ? std::min(below, kBottom - kLimitFont * 0.25) : above;
}

void AppendLimitLines(std::string& out, const Chart& chart, const Scale& scale, const Range& data) {
    for (std::size_t l = 0; l < chart.limits.size(); ++l) {
        if (!ShowsLimit(chart, data, l)) continue;
        const LimitLine& line = chart.limits[l];
        const double y = scale.Y(Shown(line.raw, LimitTenths(chart)));
        out += "<line class=\"limit\" data-limit=\"" + std::to_string(line.limit) + "\" x1=\"" +
               std::to_string(kLeft) + "\" x2=\"" + std::to_string(kLeft + kPlotWidth) +
               "\" y1=\"" + Fixed(y, 1) + "\" y2=\"" + Fixed(y, 1) +
               "\"/><text class=\"limit-label\" x=\"" + std::to_string(kLeft + kPlotWidth - 2) +
               "\" y=\"" + Fixed(LimitLabelY(y, line.high), 1) + "\" text-anchor=\"end\">" +
               line.label + "</text>";
    }
}

// A y coordinate in tenths of a pixel: points are written as whole steps of it, so relative
// moves add up exactly.
long TenthsOfPixel(double y) {
    return std::lround(y * 10);
}

// "-2.5", "3", ".5", "-.5": SVG numbers need no 0 before the point.
std::string TenthsText(long tenths) {
    std::string text = Fixed(static_cast<double>(tenths) / 10.0, tenths % 10 == 0 ? 0 : 1);
    if (text.rfind("0.", 0) == 0) text.erase(0, 1);
    if (text.rfind("-0.", 0) == 0) text.erase(1, 1);
    return text;
}

// The lowest to the highest of each pixel column, as one path of upright strokes.
void AppendBands(std::string& out, const Chart& chart, const ChartSeries& series,
                 const Scale& scale) {
    if (series.bands.empty()) return;
    std::string d;
    for (const ChartBand& band : series.bands) {
        d += "M" + Fixed(X(chart, band.sample), 1) + " " +
             Fixed(scale.Y(Shown(band.high, series.tenths)), 1) + "V" +
             Fixed(scale.Y(Shown(band.low, series.tenths)), 1);
    }
    out += "<path class=\"band\" stroke=\"";
    out += ColourOf(series);
    out += "\" d=\"" + d + "\"/>";
}

// One path per series: a run starts with an absolute move and goes on in relative steps (the
// page stays small); points that would land on the one before are left out. A run of one
// sample is a dot (a zero-length line with round caps).
void AppendSeries(std::string& out, const Chart& chart, const ChartSeries& series,
                  const Scale& scale) {
    std::string d;
    for (const ChartRun& run : series.runs) {
        long lastX = 0, lastY = 0;
        std::size_t drawn = 0;
        for (const ChartPoint& p : run) {
            const long x = std::lround(X(chart, p.sample));
            const long y = TenthsOfPixel(scale.Y(Shown(p.raw, series.tenths)));
            if (drawn > 0 && x == lastX && y == lastY) continue;
            if (drawn == 0) {
                d += "M" + std::to_string(x) + " " + TenthsText(y);
            } else {
                d += (drawn == 1 ? "l" : " ") + std::to_string(x - lastX) + " " +
                     TenthsText(y - lastY);
            }
            lastX = x;
            lastY = y;
            ++drawn;
        }
        if (drawn == 1) d += "h0";
    }
    if (!d.empty()) {
        out += "<path class=\"series\" stroke=\"";
        out += ColourOf(series);
        out += "\"" + DashAttribute(series) + " d=\"" + d + "\"/>";
    }
    AppendBands(out, chart, series, scale);
    for (const ChartPoint& p : series.hollow) {
        out += "<circle class=\"damaged\" stroke=\"";
        out += ColourOf(series);
        out += "\" cx=\"" + Fixed(X(chart, p.sample), 1) + "\" cy=\"" +
               Fixed(scale.Y(Shown(p.raw, series.tenths)), 1) + "\" r=\"3\"/>";
    }
}

// Each line of a chart of several is named beside the plot at the height of its last point,
// so no colour has to be matched with a legend.
struct DirectLabel {
    const ChartSeries* series = nullptr;
    double y = 0;  // the baseline
};

std::vector<DirectLabel> DirectLabels(const Chart& chart, const Scale& scale) {
    std::vector<DirectLabel> labels;
    if (chart.series.size() < 2) return labels;
    for (const ChartSeries& series : chart.series) {
        for (auto run = series.runs.rbegin(); run != series.runs.rend(); ++run) {
            if (run->empty()) continue;
            labels.push_back({&series, scale.Y(Shown(run->back().raw, series.tenths)) + 4});
            break;
        }
    }
    return labels;
}

// Labels keep their order by height and move apart just enough not to overlap, all within
// the plot's height; the baseline sits a quarter of the font above the box's foot.
void SpreadLabels(std::vector<DirectLabel>& labels) {
    std::stable_sort(labels.begin(), labels.end(),
                     [](const DirectLabel& a, const DirectLabel& b) { return a.y < b.y; });
    const double highest = kTop + kDirectFont * 0.75;
    const double lowest = kBottom - kDirectFont * 0.25;
    const double room =
        labels.size() > 1 ? (lowest - highest) / static_cast<double>(labels.size() - 1) : 0;
    const double step = std::min(kDirectFont + 1, room);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const double floor = i == 0 ? highest : labels[i - 1].y + step;
        labels[i].y = std::max(std::clamp(labels[i].y, highest, lowest), floor);
    }
    for (std::size_t i = labels.size(); i-- > 0;) {
        const double ceiling = i + 1 == labels.size() ? lowest : labels[i + 1].y - step;
        labels[i].y = std::min(labels[i].y, ceiling);
    }
}

int ChartWidth(const Chart& chart) {
    double widest = 0;
    if (chart.series.size() > 1) {
        for (const ChartSeries& series : chart.series)
            widest = std::max(widest, TextWidth(series.name, kDirectFont));
    }
    return std::max(kMinWidth, static_cast<int>(std::ceil(kPlotRight + kLabelGap + widest + 2)));
}

void AppendDirectLabels(std::string& out, const Chart& chart, const Scale& scale) {
    std::vector<DirectLabel> labels = DirectLabels(chart, scale);
    SpreadLabels(labels);
    for (const DirectLabel& label : labels) {
        out += "<text class=\"direct\" fill=\"";
        out += ColourOf(*label.series);
        out += "\" x=\"" + Fixed(kPlotRight + kLabelGap, 1) + "\" y=\"" + Fixed(label.y, 1) +
               "\">" + label.series->name + "</text>";
    }
}

void AppendLegend(std::string& out, const Chart& chart) {
    if (chart.series.size() < 2) return;
    int x = kLeft + kPlotWidth;
    // Right-aligned: the last series is placed first.
    for (std::size_t i = chart.series.size(); i-- > 0;) {
        const ChartSeries& series = chart.series[i];
        x -= 26 + 7 * static_cast<int>(series.name.size());
        out += "<line class=\"key\" x1=\"" + std::to_string(x) + "\" x2=\"" +
               std::to_string(x + 18) + "\" y1=\"12\" y2=\"12\" stroke=\"";
        out += ColourOf(series);
        out += "\"" + DashAttribute(series) + "/><text class=\"legend\" x=\"" +
               std::to_string(x + 21) + "\" y=\"16\">" + series.name + "</text>";
    }
    const ChartSeries& first = chart.series.front();
    if (first.cylinder > 0 && first.name == std::to_string(first.cylinder)) {
        out += "<text class=\"legend\" x=\"" + std::to_string(x - 6) +
               "\" y=\"16\" text-anchor=\"end\">cyl</text>";
    }
}

}  // namespace

void AppendChartSvg(std::string& out, const Chart& chart) {
    const Range data = DataRange(chart);
    out += "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(ChartWidth(chart)) + " " +
           std::to_string(kHeight) + "\" role=\"img\" aria-label=\"" + chart.title + "\">";
    out += "<text class=\"unit\" x=\"4\" y=\"16\">" + chart.unit + "</text>";
    if (chart.limitsUnverified) {
        out += "<text class=\"unverified\" x=\"" + std::to_string(kLeft) +
               "\" y=\"16\">limits unverified</text>";
    }
    AppendLegend(out, chart);
    if (data.Empty()) {
        out += "<text class=\"empty\" x=\"" + std::to_string(kLeft + kPlotWidth / 2) + "\" y=\"" +
               std::to_string((kTop + kBottom) / 2) +
               "\" text-anchor=\"middle\">no sample available</text></svg>";
        return;
    }
    const Scale scale = ValueScale(chart, data);
    AppendPhaseShading(out, chart);
    AppendBeyondSpans(out, chart, scale);
    AppendYAxis(out, scale);
    AppendTimeAxis(out, chart);
    out += "<rect class=\"frame\" x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) +
           "\" width=\"" + std::to_string(kPlotWidth) + "\" height=\"" +
           std::to_string(kPlotHeight) + "\"/>";
    AppendLimitLines(out, chart, scale, data);
    for (const ChartSeries& series : chart.series) AppendSeries(out, chart, series, scale);
    AppendDirectLabels(out, chart, scale);
    AppendMarks(out, chart);
    out += "</svg>";
}

std::string_view SeriesColour(int cylinder) {
    return kSeriesStyles[static_cast<std::size_t>(std::clamp(cylinder, 0, 9))].colour;
}

std::string_view SeriesDashes(int cylinder) {
    return kSeriesStyles[static_cast<std::size_t>(std::clamp(cylinder, 0, 9))].dashes;
}

AxisScale ChooseAxis(double low, double high) {
    if (high - low < 1e-9) {
        // A flat series sits on a tick, with one step of room either side.
        const double step =
            high == 0 ? 1 : std::pow(10.0, std::floor(std::log10(std::abs(high))) - 2);
        const double at = std::round(high / step) * step;
        return ChooseAxis(std::min(low, at - step), std::max(high, at + step));
    }
    const double rough = (high - low) / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = 10 * power;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= rough * (1 - 1e-9)) {
            step = m * power;
            break;
        }
    }
    AxisScale axis;
    axis.step = step;
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::ceil(high / step - 1e-9) * step;
    axis.decimals = step >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    return axis;
}

std::vector<std::string> TickTexts(const AxisScale& axis) {
    std::vector<std::string> texts;
    for (double v : TickValues(axis.low, axis.high, axis.step))
        texts.push_back(Fixed(v, axis.decimals));
    return texts;
}

}  // namespace tarvex::report
