// Thinning a long series to the points a chart can show: per pixel column the lowest and the
// highest sample, in time order, so no peak is lost however long the flight.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "report/flight_samples.h"

namespace tarvex::report {

struct ChartPoint {
    std::size_t sample = 0;
    std::int32_t raw = 0;
};

// A run of available samples; a series breaks into runs where samples are not available.
using ChartRun = std::vector<ChartPoint>;

// The runs of column `column` of the flight, each thinned for a plot pixelColumns wide spanning
// the whole flight. A run keeps at most two points per pixel column it covers.
std::vector<ChartRun> ThinSeries(const FlightSamples& flight, std::size_t column, int pixelColumns);

}  // namespace tarvex::report
