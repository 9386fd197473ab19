#include "conversion/flight_pool.h"

#include <algorithm>

#include "conversion/decompress_environment.h"
#include "decoding/byte_reader.h"
#include "platform/processors.h"

namespace tarvex {

namespace {

constexpr int kMaxFlightThreads = 16;

// Made before the workers start, so that they do not all grow the heap at once; one thread
// decodes every flight in its turn and needs none.
std::vector<FlightBuffer> ReservedBuffers(int threads) {
    std::vector<FlightBuffer> buffers(threads > 1 ? static_cast<std::size_t>(threads) : 0);
    for (FlightBuffer& buffer : buffers) buffer.reserve(kFlightBytesHeld);
    return buffers;
}

}  // namespace

int FlightThreadsFor(int flightJobs) {
    const int wanted = flightJobs > 0 ? flightJobs : DefaultFlightJobs(UsableProcessorCount());
    return std::min(wanted, kMaxFlightThreads);
}

FlightPool::FlightPool(int threads, ThreadStarter* starter)
    : threads_(threads),
      buffers_(ReservedBuffers(threads)),
      workers_(threads, 0, starter != nullptr ? *starter : systemThreads_) {}

}  // namespace tarvex
