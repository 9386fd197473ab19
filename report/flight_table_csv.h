// The flights table for a spreadsheet: a row per flight and engine, one column per figure, the
// samples beyond each alarm limit, RFC 4180 (CRLF, text quoted).
#pragma once

#include <string>
#include <vector>

#include "report/report_page.h"

namespace tarvex::report {

std::string FlightTableCsvHeading();
// The rows of one data file's flights, in the file's order; copies left out are marked (with
// the file of the copy used), not left out.
std::string FlightTableCsvRows(const DataFileReport& file, const std::vector<DataFileReport>& all);

}  // namespace tarvex::report
