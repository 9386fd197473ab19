// The report page: one self-contained HTML file (inline style and SVG, nothing fetched) with,
// per data file, its header, the flights table with the values beyond the alarm limits marked,
// the damaged flights and each flight's charts.
#pragma once

#include <string>
#include <vector>

#include "report/flight_charts.h"
#include "report/flight_samples.h"
#include "report/flight_statistics.h"

namespace tarvex::report {

// What the page needs of one flight once its samples are gone.
struct FlightSummary {
    int index = 0;
    int number = 0;
    int month = 0, day = 0, year = 0;
    ClockTime start;
    char engineUnit = 'F';
    char oatUnit = 'F';
    std::size_t sampleCount = 0;
    double durationHours = 0;
    FlightDamage damage;
    FlightStatistics stats;
    std::vector<Chart> charts;
};

struct DataFileReport {
    DataFileInfo info;
    std::vector<FlightSummary> flights;
};

FlightSummary SummariseFlight(const FlightSamples& flight, const DataFileInfo& file);

// The page for the data files given, in order.
std::string ReportPage(const std::vector<DataFileReport>& files);

}  // namespace tarvex::report
