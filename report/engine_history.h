// Each aircraft's history: its flights from every data file in time order, with each
// cylinder's peaks, the oil, the exceedances worst first, the engine time and fuel, totals per
// file and overall, and charts of the peaks against the date. A flight downloaded twice counts
// once.
#pragma once

#include <string>
#include <vector>

#include "report/report_page.h"

namespace tarvex::report {

// The page's opening list: per aircraft its flights, dates, engine time and flights beyond
// limits, linking to its section; then the files named more than once.
void AppendAircraftList(std::string& out, const std::vector<AircraftHistory>& aircraft,
                        const std::vector<DataFileReport>& files,
                        const std::vector<std::string>& namedAgain);

void AppendAircraftHistory(std::string& out, std::size_t index, const AircraftHistory& aircraft,
                           const std::vector<DataFileReport>& files, const PageOptions& options);

// The history charts put more flights than this into min-median-max per pixel column.
inline constexpr std::size_t kFlightsDrawnOneByOne = 200;

}  // namespace tarvex::report
