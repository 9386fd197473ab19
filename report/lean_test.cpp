/*
 * Finds the stretch of a flight in which the fuel flow was leaned out and the flow at which each
 * cylinder's EGT peaked, then writes the result as text, an SVG chart and an HTML section.
 * FindLeanTest makes a series of the engine's fuel flow, has LargestSweep choose a run of it, and
 * fits a peak for each cylinder within that run. The LeanTest keeps sample indexes, not readings,
 * so the chart reads the flight again: test, flight and side must belong together.
 */
#include "report/lean_test.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "report/flight_statistics.h"
#include "report/number_text.h"
#include "report/page_text.h"
#include "report/svg_chart.h"

namespace tarvex::report {

namespace {

// The rule's minutes as a count of samples, ten to the minute at one sample every six seconds.
constexpr std::size_t kWithinSamples =
    static_cast<std::size_t>(kLeanWithinMinutes) * 60 / kSampleSeconds;

using Series = std::vector<std::optional<double>>;

// Has an entry for every sample, empty where there is no reading, so that an index means the same
// sample here as in phases.ofSample.
Series ColumnSeries(const FlightSamples& flight, std::size_t column) {
    Series series(flight.SampleCount());
    for (std::size_t s = 0; s < series.size(); ++s) {
        if (flight.Available(s, column))
            series[s] = DisplayValue(flight.columns[column], flight.Value(s, column));
    }
    return series;
}

// The first column that matches; an engine without one gets no lean test.
std::optional<std::size_t> FuelFlowColumn(const FlightSamples& flight, EngineSide side) {
    for (std::size_t c = 0; c < flight.columns.size(); ++c) {
        const ColumnInfo& info = flight.columns[c];
        if (info.quantity == Quantity::kFuelFlow && info.side == side) return c;
    }
    return std::nullopt;
}

// The EGT columns of the engine, by cylinder number.
std::vector<std::size_t> EgtColumns(const FlightSamples& flight, EngineSide side) {
    std::vector<std::size_t> columns;
    for (std::size_t c = 0; c < flight.columns.size(); ++c) {
        const ColumnInfo& info = flight.columns[c];
        if (info.quantity == Quantity::kEgt && info.side == side && info.cylinder > 0)
            columns.push_back(c);
    }
    // The order matters beyond looks: the test's peaks and the chart's lines are both built from
    // this list and are paired by index.
    std::sort(columns.begin(), columns.end(), [&flight](std::size_t a, std::size_t b) {
        return flight.columns[a].cylinder < flight.columns[b].cylinder;
    });
    return columns;
}

// The rules in the file's fuel unit.
struct SweepRules {
    // The least fall of a sweep, the most one sample may fall below the last, the most it may rise
    // above the run's lowest, and how far to either side of the highest reading the parabola is
    // fitted.
    double drop, stepMost, riseMost, fit;
};

SweepRules RulesIn(std::string_view fuelUnit) {
    const double k = FuelPerGallon(fuelUnit);
    return {kLeanDropGph * k, kLeanStepMostGph * k, kLeanRiseMostGph * k, kLeanFitGph * k};
}

// Where a sweep may run: in the cruise; a flight without RPM and MAP finds its cruise from the
// temperatures, which the sweep itself moves, so there the sweep need only start in a cruise.
bool MayRun(const FlightPhases& phases, std::size_t s) {
    const FlightPhase p = phases.ofSample[s];
    if (phases.basis == PhaseBasis::kRpmAndMap) return p == FlightPhase::kCruise;
    // When the phases rest on nothing, no sample qualifies and no sweep is found.
    return phases.basis == PhaseBasis::kEgtAndCht && p != FlightPhase::kGround;
}

// Flows are tenths written in binary: a rule's edge is taken with a little room.
constexpr double kRoom = 1e-9;

// A sample goes on a falling run when it lies not too far below the one before and not above
// the run's lowest by more than a wobble: richening back, however slowly, ends the run.
bool Follows(const Series& ff, std::size_t s, double lowest, const SweepRules& r) {
    // Needs s of at least 1. A missing reading ends the run, so later steps may dereference each
    // sample of a run unchecked. The rise is measured from the lowest, not from the sample before,
    // so small rises cannot add up: with a wobble of 0.2, after 12.0 and 11.5 a sample of 11.6
    // goes on, but 11.8 ends the run.
    return ff[s] && ff[s - 1] && *ff[s] <= lowest + r.riseMost + kRoom &&
           *ff[s - 1] - *ff[s] <= r.stepMost + kRoom;
}

// Some stretch of at most kWithinSamples falls by the drop.
bool FallsFastEnough(const Series& ff, std::size_t first, std::size_t last, double drop) {
    for (std::size_t j = first; j <= last; ++j) {
        // The test comes before the subtraction because the indexes are unsigned: near the start
        // of the run j - kWithinSamples could wrap round to a huge number.
        const std::size_t from = j > first + kWithinSamples ? j - kWithinSamples : first;
        // Compares every pair in the window, not just its ends, so a long slow sweep passes if
        // some part of it falls fast enough.
        for (std::size_t i = from; i < j; ++i) {
            if (*ff[i] - *ff[j] >= drop - kRoom) return true;
        }
    }
    return false;
}

// Both indexes are inclusive, and last never comes before first; drop is the flow at first less
// the flow at last.
struct Sweep {
    std::size_t first = 0, last = 0;
    double drop = 0;
};

// A run of falling samples, from its last richest sample to its first leanest one.
Sweep Trimmed(const Series& ff, std::size_t first, std::size_t last) {
    // For 12, 12, 11, 10, 10 from index 0 this gives first 1, last 3 and a drop of 2. The >= below
    // moves on to the last of equal richest samples, the < keeps the first of equal leanest, so
    // level flow at either end is cut off. The second scan starts at the richest sample, which
    // keeps the two ends in order.
    Sweep sweep{first, first, 0};
    for (std::size_t s = first; s <= last; ++s) {
        if (*ff[s] >= *ff[sweep.first]) sweep.first = s;
    }
    sweep.last = sweep.first;
    for (std::size_t s = sweep.first; s <= last; ++s) {
        if (*ff[s] < *ff[sweep.last]) sweep.last = s;
    }
    sweep.drop = *ff[sweep.first] - *ff[sweep.last];
    return sweep;
}

// Splits the series into runs that do not overlap, trims each, and keeps the one with the largest
// drop that meets the rules.
std::optional<Sweep> LargestSweep(const Series& ff, const FlightPhases& phases,
                                  const SweepRules& rules) {
    std::optional<Sweep> best;
    std::size_t s = 0;
    while (s < ff.size()) {
        if (!ff[s] || !MayRun(phases, s)) {
            ++s;
            continue;
        }
        std::size_t end = s;
        double lowest = *ff[s];
        while (end + 1 < ff.size() && MayRun(phases, end + 1) &&
               Follows(ff, end + 1, lowest, rules)) {
            lowest = std::min(lowest, *ff[++end]);
        }
        const Sweep sweep = Trimmed(ff, s, end);
        // Asked of the trimmed start, not of s: without RPM and MAP a run may begin outside the
        // cruise, and only its richest sample has to lie in it.
        const bool startsInCruise = phases.ofSample[sweep.first] == FlightPhase::kCruise;
        // The strict > in the last condition keeps the earliest of equally large sweeps.
        if (startsInCruise && sweep.drop >= rules.drop - kRoom &&
            FallsFastEnough(ff, sweep.first, sweep.last, rules.drop) &&
            (!best || sweep.drop > best->drop)) {
            best = sweep;
        }
        // The sample that ended this run may begin the next, so one step that is too large splits
        // a sweep into two runs, each judged by itself.
        s = end + 1;
    }
    return best;
}

struct Point {
    double ff, egt;
};

// The top of the parabola fitted by least squares to the points near the highest one; the
// highest point itself when they do not bend down around it.
Point PeakOf(const std::vector<Point>& points, double fitWidth) {
    // There must be at least one point, or this dereferences the end; PeakOfCylinder asks for
    // three. Of equal readings the first is taken.
    const Point top = *std::max_element(points.begin(), points.end(),
                                        [](Point a, Point b) { return a.egt < b.egt; });
    // Measuring x from the top's flow keeps the powers small, and the result is then an offset
    // from the top.
    double s[5] = {}, t[3] = {};  // sums of x^k and of y x^k, x from the top's fuel flow
    for (const Point& p : points) {
        const double x = p.ff - top.ff;
        if (std::abs(x) > fitWidth) continue;
        // These sums fill the 3 x 3 matrix of the least-squares equations; s[0] is the number of
        // points used, since pow(0, 0) is 1.
        for (int k = 0; k < 5; ++k) s[k] += std::pow(x, k);
        for (int k = 0; k < 3; ++k) t[k] += p.egt * std::pow(x, k);
    }
    // Cramer's rule for a + b x + c x^2.
    auto det3 = [](double a, double b, double c, double d, double e, double f, double g, double h,
                   double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    const double d = det3(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    // The determinant vanishes when the points near the top have fewer than three different flows,
    // as no single parabola fits them.
    if (std::abs(d) < 1e-12) return top;
    const double a = det3(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d;
    const double b = det3(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d;
    const double c = det3(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d;
    // A c of zero or more is a straight line or a curve open upwards, neither of which has a top.
    if (c >= 0) return top;
    // Where the slope b + 2 c x is zero. For x of -1, 0, 1 with EGT 1480, 1500, 1490 the fit is a
    // = 1500, b = 5, c = -15, so the top lies at 5 / 30 = 0.17 above the highest point's flow, at
    // 1500.4 degrees.
    const double x = -b / (2 * c);
    // A top outside the fitted stretch would be a guess beyond the readings, so the highest
    // reading stands.
    if (std::abs(x) > fitWidth) return top;
    return {top.ff + x, a + b * x + c * x * x};
}

// Only samples with both readings give a point. They stay in time order, not sorted by flow:
// PeakOfCylinder takes the first and last points as the ends of the sweep.
std::vector<Point> PointsOf(const FlightSamples& flight, std::size_t ffColumn,
                            std::size_t egtColumn, std::size_t first, std::size_t last) {
    std::vector<Point> points;
    for (std::size_t s = first; s <= last; ++s) {
        if (!flight.Available(s, ffColumn) || !flight.Available(s, egtColumn)) continue;
        points.push_back({DisplayValue(flight.columns[ffColumn], flight.Value(s, ffColumn)),
                          DisplayValue(flight.columns[egtColumn], flight.Value(s, egtColumn))});
    }
    return points;
}

// A rise is a difference of temperatures, so it is scaled without the offset of 32.
double ClearPeakDegrees(char engineUnit) {
    return engineUnit == 'C' ? kLeanClearPeakF * 5 / 9 : kLeanClearPeakF;
}

// A clear peak stands above the cylinder's EGT at both ends of the sweep: one still rising
// at its end, or flat, has none.
CylinderPeak PeakOfCylinder(const std::vector<Point>& points, int cylinder, double fitWidth,
                            char engineUnit) {
    CylinderPeak peak;
    peak.cylinder = cylinder;
    // A parabola needs three points; with fewer, the cylinder goes back with no flow or EGT set.
    if (points.size() < 3) return peak;
    const Point top = PeakOf(points, fitWidth);
    const double rise = ClearPeakDegrees(engineUnit);
    // Both ends have to be beaten: with a rise of 10 and ends at 1450 and 1470, the top must reach
    // 1480.
    peak.clear = top.egt >= points.front().egt + rise && top.egt >= points.back().egt + rise;
    if (peak.clear) {
        peak.fuelFlow = top.ff;
        peak.egt = top.egt;
    }
    return peak;
}

std::string Joined(const std::vector<int>& numbers) {
    std::string out;
    for (const int n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
    return out;
}

std::string WithUnit(const std::string& number, std::string_view unit) {
    return unit.empty() ? number : number + " " + std::string(unit);
}

// The chart: EGT up, fuel flow along, falling to the right as the sweep went.
constexpr int kWidth = 480, kHeight = 226;
// The plot's edges within the view box; the margins around them hold the tick labels and units.
constexpr int kLeft = 48, kRight = 446, kTop = 24, kBottom = 182;

// Maps readings to chart positions. X is mirrored, so rich is on the left: on an axis from 8 to
// 12, a flow of 12 lands at 48 and 9 at 446 - 0.25 x 398 = 346.5. Y is taken off the bottom edge
// because SVG counts downwards. An axis needs low and high to differ, or these divide by zero.
struct Axes {
    AxisScale ff, egt;
    double X(double v) const {
        return kRight - (v - ff.low) / (ff.high - ff.low) * (kRight - kLeft);
    }
    double Y(double v) const {
        return kBottom - (v - egt.low) / (egt.high - egt.low) * (kBottom - kTop);
    }
};

// One pair of axes spans the points of all cylinders, so their lines can be compared. The starting
// bounds are the wrong way round so that the first point replaces all four.
Axes AxesOf(const std::vector<std::vector<Point>>& lines) {
    double ffLow = 1e300, ffHigh = -1e300, egtLow = 1e300, egtHigh = -1e300;
    for (const auto& line : lines) {
        for (const Point& p : line) {
            ffLow = std::min(ffLow, p.ff);
            ffHigh = std::max(ffHigh, p.ff);
            egtLow = std::min(egtLow, p.egt);
            egtHigh = std::max(egtHigh, p.egt);
        }
    }
    return {ChooseAxis(ffLow, ffHigh), ChooseAxis(egtLow, egtHigh)};
}

void AppendGrid(std::string& out, const Axes& axes, std::string_view fuelUnit) {
    const std::vector<std::string> egtTicks = TickTexts(axes.egt);
    for (std::size_t i = 0; i < egtTicks.size(); ++i) {
        // Label i belongs at low + i steps, so the texts must run upwards from the low end, one
        // for each step.
        const double y = axes.Y(axes.egt.low + static_cast<double>(i) * axes.egt.step);
        out += "<line class=\"grid\" x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
               std::to_string(kRight) + "\" y1=\"" + Fixed(y, 1) + "\" y2=\"" + Fixed(y, 1) +
               "\"/><text class=\"tick\" x=\"" + std::to_string(kLeft - 4) + "\" y=\"" +
               Fixed(y + 3.5, 1) + "\" text-anchor=\"end\">" + egtTicks[i] + "</text>";
    }
    const std::vector<std::string> ffTicks = TickTexts(axes.ff);
    for (std::size_t i = 0; i < ffTicks.size(); ++i) {
        const double x = axes.X(axes.ff.low + static_cast<double>(i) * axes.ff.step);
        out += "<line class=\"grid\" x1=\"" + Fixed(x, 1) + "\" x2=\"" + Fixed(x, 1) + "\" y1=\"" +
               std::to_string(kTop) + "\" y2=\"" + std::to_string(kBottom) +
               "\"/><text class=\"tick\" x=\"" + Fixed(x, 1) + "\" y=\"" +
               std::to_string(kBottom + 14) + "\" text-anchor=\"middle\">" + ffTicks[i] + "</text>";
    }
    out += "<rect class=\"frame\" x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) +
           "\" width=\"" + std::to_string(kRight - kLeft) + "\" height=\"" +
           std::to_string(kBottom - kTop) + "\"/><text class=\"unit\" x=\"" +
           std::to_string((kLeft + kRight) / 2) + "\" y=\"" + std::to_string(kHeight - 4) +
           "\" text-anchor=\"middle\">fuel flow" +
           (fuelUnit.empty() ? "" : ", " + Escape(fuelUnit)) + " (leaner to the right)</text>";
}

// The dot marks the fitted top, which can lie between samples and so a little off the drawn line.
// A cylinder without a clear peak has no flow or EGT to mark, and its number gets a question mark.
void AppendCylinder(std::string& out, const std::vector<Point>& line, const CylinderPeak& peak,
                    const Axes& axes) {
    if (line.empty()) return;
    std::string d;
    for (const Point& p : line) {
        d += (d.empty() ? "M" : " L") + Fixed(axes.X(p.ff), 1) + " " + Fixed(axes.Y(p.egt), 1);
    }
    const std::string colour(SeriesColour(peak.cylinder));
    const std::string_view dashes = SeriesDashes(peak.cylinder);
    out += "<path class=\"series\" stroke=\"" + colour + "\"" +
           (dashes.empty() ? "" : " stroke-dasharray=\"" + std::string(dashes) + "\"") + " d=\"" +
           d + "\"/>";
    // A clear peak is a dot named above it; a line without one is named at its end.
    const Point at = peak.clear ? Point{peak.fuelFlow, peak.egt} : line.back();
    const double x = axes.X(at.ff), y = axes.Y(at.egt);
    if (peak.clear) {
        out += "<circle class=\"peak\" fill=\"" + colour + "\" cx=\"" + Fixed(x, 1) + "\" cy=\"" +
               Fixed(y, 1) + "\" r=\"3.5\"/>";
    }
    out += "<text class=\"direct\" fill=\"" + colour + "\" x=\"" +
           Fixed(peak.clear ? x : x + 4, 1) + "\" y=\"" + Fixed(peak.clear ? y - 6 : y + 4, 1) +
           "\"" + (peak.clear ? " text-anchor=\"middle\"" : "") + ">" +
           std::to_string(peak.cylinder) + (peak.clear ? "" : "?") + "</text>";
}

// The test must have been found on this flight and side: that is what guarantees the fuel flow
// column, which is dereferenced below without a check.
std::string LeanChartSvg(const LeanTest& test, const FlightSamples& flight, EngineSide side,
                         std::string_view fuelUnit) {
    const std::optional<std::size_t> ffColumn = FuelFlowColumn(flight, side);
    const std::vector<std::size_t> egtColumns = EgtColumns(flight, side);
    std::vector<std::vector<Point>> lines;
    lines.reserve(egtColumns.size());
    for (const std::size_t c : egtColumns)
        lines.push_back(PointsOf(flight, *ffColumn, c, test.first, test.last));
    const Axes axes = AxesOf(lines);
    std::string out = "<svg class=\"chart lean\" viewBox=\"0 0 " + std::to_string(kWidth) + " " +
                      std::to_string(kHeight) +
                      "\" role=\"img\" aria-label=\"EGT against fuel flow\"><text class=\"unit\" "
                      "x=\"4\" y=\"16\">" +
                      Degrees(flight.engineUnit) + "</text>";
    AppendGrid(out, axes, fuelUnit);
    // Line i and peak i are the same cylinder, since both follow the order of EgtColumns.
    for (std::size_t i = 0; i < lines.size() && i < test.peaks.size(); ++i)
        AppendCylinder(out, lines[i], test.peaks[i], axes);
    return out + "</svg>";
}

std::string SideTitle(EngineSide side) {
    return side == EngineSide::kLeft    ? ", left engine"
           : side == EngineSide::kRight ? ", right engine"
                                        : "";
}

std::string LeanBlock(const LeanTest& test, const FlightSamples& flight, EngineSide side,
                      std::string_view fuelUnit) {
    const std::optional<std::size_t> ff = FuelFlowColumn(flight, side);
    // Both ends of a sweep have a reading, as a run holds no gaps, so availability need not be
    // asked here.
    auto flowAt = [&](std::size_t s) {
        return ShownValue(flight.Value(s, *ff), flight.columns[*ff].tenths);
    };
    return "<div class=\"lean-test\"><h3>Lean test" + SideTitle(side) + "</h3><p>" +
           Escape(LeanTestText(test, fuelUnit)) + " <small>(" +
           HourMinuteText(SampleTime(flight.start, test.first)) + "&#8211;" +
           HourMinuteText(SampleTime(flight.start, test.last)) + ", " + flowAt(test.first) +
           " to " + Escape(WithUnit(flowAt(test.last), fuelUnit)) +
           ")</small></p><figure style=\"max-width:560px\"><figcaption>EGT against fuel flow" +
           SideTitle(side) + "</figcaption>" + LeanChartSvg(test, flight, side, fuelUnit) +
           "</figure></div>\n";
}

}  // namespace

// A unit that is not in the table counts as 1, which leaves the rules at their GPH figures.
double FuelPerGallon(std::string_view fuelUnit) {
    for (const FuelUnitScale& scale : kFuelUnitScales) {
        if (scale.unit == fuelUnit) return scale.perGallon;
    }
    return 1.0;
}

std::vector<int> LeanTest::Order() const {
    std::vector<const CylinderPeak*> clear;
    for (const CylinderPeak& p : peaks) {
        if (p.clear) clear.push_back(&p);
    }
    // The flow falls during the sweep, so the cylinder with the highest flow at its peak peaked
    // first. Cylinders 1, 2, 3 peaking at 11.2, 12.0, 11.2 give 2, 1, 3: the stable sort keeps
    // equal flows in the order of peaks.
    std::stable_sort(clear.begin(), clear.end(), [](const CylinderPeak* a, const CylinderPeak* b) {
        return a->fuelFlow > b->fuelFlow;
    });
    std::vector<int> order;
    order.reserve(clear.size());
    for (const CylinderPeak* p : clear) order.push_back(p->cylinder);
    return order;
}

double LeanTest::Spread() const {
    std::optional<double> low, high;
    int clear = 0;
    for (const CylinderPeak& p : peaks) {
        if (!p.clear) continue;
        ++clear;
        low = low ? std::min(*low, p.fuelFlow) : p.fuelFlow;
        high = high ? std::max(*high, p.fuelFlow) : p.fuelFlow;
    }
    // Peaks at 11.2, 12.0 and 11.2 give 0.8. With fewer than two clear peaks the 0 means no
    // spread, so callers check the size of Order() before they show it.
    return clear >= 2 ? *high - *low : 0;
}

std::vector<int> LeanTest::Unclear() const {
    std::vector<int> out;
    for (const CylinderPeak& p : peaks) {
        if (!p.clear) out.push_back(p.cylinder);
    }
    return out;
}

LeanTest FindLeanTest(const FlightSamples& flight, const FlightPhases& phases, EngineSide side,
                      std::string_view fuelUnit) {
    LeanTest test;
    const std::optional<std::size_t> ffColumn = FuelFlowColumn(flight, side);
    // MayRun looks phases up by sample index, so phases of another length cannot be used.
    if (!ffColumn || phases.ofSample.size() != flight.SampleCount()) return test;
    const SweepRules rules = RulesIn(fuelUnit);
    const std::optional<Sweep> sweep = LargestSweep(ColumnSeries(flight, *ffColumn), phases, rules);
    if (!sweep) return test;
    test.found = true;
    test.first = sweep->first;
    test.last = sweep->last;
    // Every EGT column gets an entry, clear or not; leaving one out would shift the pairing with
    // the chart's lines.
    for (const std::size_t c : EgtColumns(flight, side)) {
        test.peaks.push_back(PeakOfCylinder(PointsOf(flight, *ffColumn, c, test.first, test.last),
                                            flight.columns[c].cylinder, rules.fit,
                                            flight.engineUnit));
    }
    return test;
}

// Gives, for example, "peak order 2, 1, 3; spread 0.8 GPH; no clear peak for cyl 4". Each part is
// left out when it has nothing to say, so a test without peaks gives an empty text.
std::string LeanTestText(const LeanTest& test, std::string_view fuelUnit) {
    const std::vector<int> order = test.Order();
    const std::vector<int> unclear = test.Unclear();
    std::string text;
    if (!order.empty()) text = "peak order " + Joined(order);
    if (order.size() >= 2) text += "; spread " + WithUnit(Fixed(test.Spread(), 1), fuelUnit);
    if (!unclear.empty())
        text +=
            (text.empty() ? "" : "; ") + std::string("no clear peak for cyl ") + Joined(unclear);
    return text;
}

// The figures come from the same RulesIn and ClearPeakDegrees as the search, so they follow a
// changed constant. The wording does not: a change to how Follows, MayRun, LargestSweep or PeakOf
// decides has to be written here too.
std::string LeanTestRulesText(std::string_view fuelUnit, char engineUnit) {
    const SweepRules r = RulesIn(fuelUnit);
    auto flow = [&](double v) { return WithUnit(Fixed(v, 1), fuelUnit); };
    return "Lean test: a stretch of the cruise in which the fuel flow falls steadily (no sample "
           "more than " +
           flow(r.stepMost) + " below the one before, nor more than " + flow(r.riseMost) +
           " above the lowest before it) by at least " + flow(r.drop) + " within " +
           std::to_string(kLeanWithinMinutes) +
           " minutes, RPM and MAP staying in the cruise's band (a flight without RPM and MAP: "
           "the stretch starts in a cruise); of several, the one falling furthest. A "
           "cylinder's peak is the top of a parabola fitted to its EGT against the fuel flow "
           "within " +
           flow(r.fit) + " of its highest reading; a clear peak stands at least " +
           Fixed(ClearPeakDegrees(engineUnit), engineUnit == 'C' ? 1 : 0) + " " + "\u00B0" +
           std::string(1, engineUnit) +
           " above the cylinder's EGT at both ends of the stretch. The spread is the fuel flow "
           "between the first and the last cylinder to peak.";
}

}  // namespace tarvex::report

namespace tarvex::report {

// The rules are printed once, below the blocks of all engines. When no engine has a test the
// result is empty, without the rules.
std::string LeanTestSection(const std::vector<EngineStatistics>& engines,
                            const FlightSamples& flight, std::string_view fuelUnit) {
    std::string out;
    for (const EngineStatistics& e : engines) {
        if (e.lean.found) out += LeanBlock(e.lean, flight, e.side, fuelUnit);
    }
    if (out.empty()) return out;
    return out + "<p class=\"rules\"><small>" +
           Escape(LeanTestRulesText(fuelUnit, flight.engineUnit)) + "</small></p>\n";
}

}  // namespace tarvex::report
