// One chart as inline SVG: grid, time axis, limit lines, spans beyond a limit, one line per
// series with gaps where samples were not available.
#pragma once

#include <string>

#include "report/flight_charts.h"

namespace tarvex::report {

void AppendChartSvg(std::string& out, const Chart& chart);

}  // namespace tarvex::report
