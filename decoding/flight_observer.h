// What a flight decoder tells its caller while it reads the records: a small observer, so that
// the library never writes to a screen or calls a failure handler itself.
#pragma once

#include <cstdint>

#include "decoding/channel_table.h"

namespace tarvex {

struct SampleClock {
    std::uint8_t sampleHour = 0;
    std::uint8_t sampleMinute = 0;
    std::uint8_t sampleSecond = 0;
};

// One sample line as it is written: its time stamp, its number in the flight (from 1) and the
// columns whose inUse, kind, notAvailable and value it shows.
struct Sample {
    SampleClock time;
    std::uint16_t sampleNumber = 0;
    const FlightColumns& columns;
};

struct FlightProgress {
    std::uint16_t sampleCount = 0;    // sample lines written so far
    std::uint32_t bytesConsumed = 0;  // of the flight's bytes
    std::uint32_t flightLength = 0;   // the flight's length in its directory entry
};

class FlightObserver {
  public:
    virtual ~FlightObserver() = default;
    // A record whose check byte failed: it was dropped and wrote no line.
    virtual void OnBadRecord() {}
    // After each record, good or dropped.
    virtual void OnRecordDone(const FlightProgress& /*progress*/) {}
    // Every sample line, repeated ones included, in order.
    virtual void OnSample(const Sample& /*sample*/) {}
};

}  // namespace tarvex
