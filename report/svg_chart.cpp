#include "report/svg_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "report/number_text.h"

namespace tarvex::report {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 210;
constexpr int kLeft = 48;
constexpr int kTop = 24;
constexpr int kBottom = 186;
constexpr int kPlotHeight = kBottom - kTop;

// Colours told apart on screen and on a grey printout; red is kept for the limits.
constexpr std::array<std::string_view, 10> kSeriesColours = {
    "#1a1a6e", "#1f77b4", "#ff7f0e", "#2ca02c", "#9467bd",
    "#8c564b", "#17becf", "#e377c2", "#555555", "#bcbd22"};

std::string_view ColourOf(const ChartSeries& series) {
    const auto index = static_cast<std::size_t>(std::clamp(series.cylinder, 0, 9));
    return kSeriesColours[index];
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
    double Y(double v) const { return kBottom - (v - low) / (high - low) * kPlotHeight; }
};

double NiceStep(double span) {
    const double rough = span / 4;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= rough) return m * power;
    }
    return 10 * power;
}

Scale ValueScale(const Chart& chart, Range range) {
    if (chart.hasSharedRange) {
        range.Take(chart.sharedLow);
        range.Take(chart.sharedHigh);
    }
    for (std::size_t l = 0; l < chart.limits.size(); ++l) {
        if (ShowsLimit(chart, range, l)) range.Take(Shown(chart.limits[l].raw, LimitTenths(chart)));
    }
    if (range.high - range.low < 1e-9) {
        range.low -= 1;
        range.high += 1;
    }
    Scale scale;
    scale.step = NiceStep(range.high - range.low);
    scale.low = std::floor(range.low / scale.step) * scale.step;
    scale.high = std::ceil(range.high / scale.step) * scale.step;
    if (scale.high - range.high < scale.step * 0.1) scale.high += scale.step / 2;
    if (range.low - scale.low < scale.step * 0.1) scale.low -= scale.step / 2;
    return scale;
}

double X(const Chart& chart, std::size_t sample) {
    const std::size_t last = chart.sampleCount > 1 ? chart.sampleCount - 1 : 1;
    return kLeft + static_cast<double>(sample) * kPlotWidth / static_cast<double>(last);
}

void AppendYAxis(std::string& out, const Scale& scale) {
    const double tenthsOfStep = scale.step * 10;
    int decimals = 0;
    if (scale.step < 1) decimals = std::abs(tenthsOfStep - std::round(tenthsOfStep)) < 1e-9 ? 1 : 2;
    for (double v = scale.low; v <= scale.high + scale.step * 0.01; v += scale.step) {
        const double y = scale.Y(v);
        out += "<line class=\"grid\" x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
               std::to_string(kLeft + kPlotWidth) + "\" y1=\"" + Fixed(y, 1) + "\" y2=\"" +
               Fixed(y, 1) + "\"/><text class=\"tick\" x=\"" + std::to_string(kLeft - 4) +
               "\" y=\"" + Fixed(y + 3.5, 1) + "\" text-anchor=\"end\">" + Fixed(v, decimals) +
               "</text>";
    }
}

// Ticks on whole clock minutes, at most six of them.
void AppendTimeAxis(std::string& out, const Chart& chart) {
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
        const long at = (start + t) % (24L * 3600);
        const ClockTime clock{static_cast<int>(at / 3600), static_cast<int>(at / 60 % 60), 0};
        out += "<line class=\"grid\" x1=\"" + Fixed(x, 1) + "\" x2=\"" + Fixed(x, 1) + "\" y1=\"" +
               std::to_string(kTop) + "\" y2=\"" + std::to_string(kBottom) +
               "\"/><text class=\"tick\" x=\"" + Fixed(x, 1) + "\" y=\"" +
               std::to_string(kBottom + 14) + "\" text-anchor=\"middle\">" + HourMinuteText(clock) +
               "</text>";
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

void AppendLimitLines(std::string& out, const Chart& chart, const Scale& scale, const Range& data) {
    for (std::size_t l = 0; l < chart.limits.size(); ++l) {
        if (!ShowsLimit(chart, data, l)) continue;
        const LimitLine& line = chart.limits[l];
        const double y = scale.Y(Shown(line.raw, LimitTenths(chart)));
        out += "<line class=\"limit\" data-limit=\"" + std::to_string(line.limit) + "\" x1=\"" +
               std::to_string(kLeft) + "\" x2=\"" + std::to_string(kLeft + kPlotWidth) +
               "\" y1=\"" + Fixed(y, 1) + "\" y2=\"" + Fixed(y, 1) +
               "\"/><text class=\"limit-label\" x=\"" + std::to_string(kLeft + kPlotWidth - 2) +
               "\" y=\"" + Fixed(line.high ? y - 3 : y + 11, 1) + "\" text-anchor=\"end\">" +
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
    if (d.empty()) return;
    out += "<path class=\"series\" stroke=\"";
    out += ColourOf(series);
    out += "\" d=\"" + d + "\"/>";
}

void AppendLegend(std::string& out, const Chart& chart) {
    if (chart.series.size() < 2) return;
    int x = kLeft + kPlotWidth;
    // Right-aligned: the last series is placed first.
    for (std::size_t i = chart.series.size(); i-- > 0;) {
        const ChartSeries& series = chart.series[i];
        x -= 26;
        out += "<rect x=\"" + std::to_string(x) + "\" y=\"8\" width=\"10\" height=\"10\" fill=\"";
        out += ColourOf(series);
        out += "\"/><text class=\"legend\" x=\"" + std::to_string(x + 13) + "\" y=\"17\">" +
               series.name + "</text>";
    }
    out += "<text class=\"legend\" x=\"" + std::to_string(x - 6) +
           "\" y=\"17\" text-anchor=\"end\">cyl</text>";
}

}  // namespace

void AppendChartSvg(std::string& out, const Chart& chart) {
    const Range data = DataRange(chart);
    out += "<svg class=\"chart\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
           std::to_string(kHeight) + "\" role=\"img\" aria-label=\"" + chart.title + "\">";
    out += "<text class=\"unit\" x=\"4\" y=\"17\">" + chart.unit + "</text>";
    AppendLegend(out, chart);
    if (data.Empty()) {
        out += "<text class=\"empty\" x=\"" + std::to_string(kLeft + kPlotWidth / 2) + "\" y=\"" +
               std::to_string((kTop + kBottom) / 2) +
               "\" text-anchor=\"middle\">no sample available</text></svg>";
        return;
    }
    const Scale scale = ValueScale(chart, data);
    AppendBeyondSpans(out, chart, scale);
    AppendYAxis(out, scale);
    AppendTimeAxis(out, chart);
    out += "<rect class=\"frame\" x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) +
           "\" width=\"" + std::to_string(kPlotWidth) + "\" height=\"" +
           std::to_string(kPlotHeight) + "\"/>";
    AppendLimitLines(out, chart, scale, data);
    for (const ChartSeries& series : chart.series) AppendSeries(out, chart, series, scale);
    out += "</svg>";
}

}  // namespace tarvex::report
