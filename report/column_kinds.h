// Naming a flight's columns in the report's terms from the column's heading and its kind (the
// sensor code of the channel that feeds it).
#pragma once

#include <string_view>

#include "report/flight_samples.h"

namespace tarvex::report {

// TIME is not a column of the sample model; every other kind gives a column.
bool IsSampleColumn(int kind);
// fuelInTenths: the data file's fuel-flow format says fuel values are tenths.
ColumnInfo DescribeColumn(std::string_view heading, int kind, bool twinEngine, bool fuelInTenths);

}  // namespace tarvex::report
