// One chart as inline SVG: grid, time axis, limit lines, spans beyond a limit, one line per
// series with gaps where samples were not available.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/flight_charts.h"

namespace tarvex::report {

void AppendChartSvg(std::string& out, const Chart& chart);

// The colour and the dash pattern (empty: a solid line) every chart gives a cylinder's line.
std::string_view SeriesColour(int cylinder);
std::string_view SeriesDashes(int cylinder);

// A value axis: ticks at every whole multiple of step (1, 2 or 5 x 10^n) from low to high,
// which are themselves multiples of step and hold the values between them.
struct AxisScale {
    double low = 0, high = 1, step = 1;
    int decimals = 0;  // enough to tell the ticks apart, no more
};
AxisScale ChooseAxis(double low, double high);
std::vector<std::string> TickTexts(const AxisScale& axis);

}  // namespace tarvex::report
