// Decoding a data file into the report's model: the one place that knows the decoder.
#pragma once

#include <stdexcept>
#include <string>

#include "report/flight_samples.h"

namespace tarvex::report {

struct DataFileUnreadable : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Receives a data file as it is decoded: its header first, then each listed flight in order.
class DataFileSink {
  public:
    virtual ~DataFileSink() = default;
    virtual void TakeHeader(const DataFileInfo& info) = 0;
    virtual void TakeFlight(FlightSamples&& flight) = 0;
};

// Reads the data file at path into sink, holding one flight's samples at a time. Returns the
// header's values with what was found about the whole file (shorter than its directory).
// Throws DataFileUnreadable when the file cannot be read.
DataFileInfo DecodeDataFile(const std::string& path, DataFileSink& sink);

}  // namespace tarvex::report
