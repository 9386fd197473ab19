// Small flights built sample by sample, whose peaks and exceedances are known by construction.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "report/column_kinds.h"
#include "report/flight_samples.h"

namespace tarvex::report::testing {

using Row = std::vector<std::optional<int>>;  // nullopt: not available

struct BuiltColumn {
    const char* heading;
    int kind;
};

// Columns by heading and sensor code (as the channel tables name them); one row per sample.
inline FlightSamples BuiltFlight(const std::vector<BuiltColumn>& columns,
                                 const std::vector<Row>& rows, bool twin = false) {
    FlightSamples flight;
    flight.number = 7;
    flight.month = 3;
    flight.day = 15;
    flight.year = 103;
    flight.start = {23, 59, 0};
    for (const BuiltColumn& c : columns) {
        flight.columns.push_back(DescribeColumn(c.heading, c.kind, twin, true));
    }
    for (const Row& row : rows) {
        std::vector<std::int32_t> raw;
        std::vector<std::uint8_t> na;
        for (const std::optional<int>& v : row) {
            // A sample that is not available holds a value the decoder would still carry.
            raw.push_back(v.value_or(0));
            na.push_back(v ? 0 : 1);
        }
        flight.AddSample(raw.data(), na.data());
    }
    return flight;
}

// Vhi 15.5 V, Vlo 12.5 V, DIF 100, Chi 415, CLD 60, Thi 1650, Ohi 230, Olo 90.
inline const AlarmLimits kLimits{155, 125, 100, 415, 60, 1650, 230, 90};

}  // namespace tarvex::report::testing
