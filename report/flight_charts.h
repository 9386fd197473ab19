// The charts of one flight, already thinned: what is drawn, against what limits, in which
// unit. Building them keeps only the thinned points, so a flight's samples can go afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/flight_phases.h"
#include "report/flight_samples.h"
#include "report/series_thinning.h"

namespace tarvex::report {

// Pixel columns of a chart's plot area: the thinning target. The chart is 480 wide; right of
// the plot stays room for the lines' names.
inline constexpr int kPlotWidth = 398;

// Across many flights, the values of one pixel column: a bar from the lowest to the highest.
struct ChartBand {
    std::size_t sample = 0;
    std::int32_t low = 0, high = 0;
};

struct ChartSeries {
    std::string name;  // legend text: the cylinder number, or the heading
    int cylinder = 0;  // selects the colour; 0 for a single-line chart
    bool tenths = false;
    std::vector<ChartRun> runs;
    std::vector<ChartBand> bands;
    // Points from damaged data: drawn hollow, apart from the line.
    std::vector<ChartPoint> hollow;
};

struct LimitLine {
    AlarmLimit limit = kChi;
    std::string label;  // "CHT limit 415"
    std::int32_t raw = 0;
    bool high = true;     // beyond means above it
    bool always = false;  // drawn even when far from the values
};

// A span of samples in which some series of the chart was beyond limit line `line`.
struct SampleSpan {
    std::size_t line = 0;
    std::size_t first = 0, last = 0;
};

struct Chart {
    std::string title;  // "EGT, left engine"
    std::string unit;   // "°F", "GPH", "V"
    EngineSide side = EngineSide::kSingle;
    std::size_t sampleCount = 0;
    ClockTime start;
    std::vector<ChartSeries> series;
    std::vector<LimitLine> limits;
    std::vector<SampleSpan> beyond;
    std::vector<PhaseSpan> phases;
    // Values the scale must take in besides the chart's own: a twin's left and right charts
    // of a quantity share one scale, so the engines compare at a glance.
    bool hasSharedRange = false;
    double sharedLow = 0, sharedHigh = 0;
    // Samples at which the pilot pressed MARK: a tick on the time axis.
    std::vector<std::size_t> marks;
    // Marks resting on alarm limits whose header line failed its check.
    bool limitsUnverified = false;
    // A chart across flights: x counts minutes from startDay at startMinute (sampleCount of
    // them), the axis reads dates.
    bool acrossFlights = false;
    long startDay = 0;
    int startMinute = 0;
};

// How a flight's charts are drawn. A flight whose decoding reports damage gets no marks
// beyond its limits: its values may come from garbage.
struct ChartOptions {
    AlarmLimits limits{};  // in the flight's own unit
    std::string fuelUnit = "GPH";
    bool judged = true;
    bool limitsUnverified = false;
    std::vector<PhaseSpan> phases;  // shaded behind every chart
};

// Every recorded channel: EGT and CHT per cylinder, TIT, oil temperature and pressure, CDT,
// IAT, head cooling, then RPM, MAP, HP, fuel flow and used, voltage and OAT where the flight
// has them; a twin's engine charts come left then right, chart by chart. Each is shaded by
// the flight's phases (options.phases).
std::vector<Chart> BuildFlightCharts(const FlightSamples& flight, const ChartOptions& options);

}  // namespace tarvex::report
