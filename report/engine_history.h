// The engine history: every flight of every data file in time order, with each cylinder's
// peaks, the oil, the exceedances, the engine time and fuel, totals per file and overall, and
// charts of the peaks across flights. A flight downloaded twice counts once.
#pragma once

#include <string>
#include <vector>

#include "report/report_page.h"

namespace tarvex::report {

void AppendEngineHistory(std::string& out, const std::vector<DataFileReport>& files,
                         const PageOptions& options);

// The flights that count, in time order (the order read where two start at the same second).
std::vector<const FlightSummary*> FlightsInTimeOrder(const std::vector<DataFileReport>& files);

}  // namespace tarvex::report
