// The threads that decode flights ahead of their turn, each with the buffer it reads flights
// into.
#pragma once

#include <cstddef>
#include <vector>

#include "conversion/data_file_reader.h"
#include "conversion/flight_workers.h"
#include "platform/thread_start.h"

namespace tarvex {

// The threads for flightJobs as a run is given it (0: DefaultFlightJobs of the usable CPUs),
// capped where more threads gain little: what is left is the kernel's writing, and each flight
// under way holds its bytes and its file's gathered writes.
int FlightThreadsFor(int flightJobs);

// A run over many data files keeps one pool for all of them, so that a small file costs no
// thread start and no new buffers; a run over one file makes its own.
class FlightPool {
  public:
    // starter: where the threads come from (null: the system's).
    FlightPool(int threads, ThreadStarter* starter);

    int Threads() const { return threads_; }
    FlightWorkers& Workers() { return workers_; }
    FlightBuffer& Buffer(std::size_t thread) { return buffers_[thread]; }

  private:
    int threads_;
    SystemThreadStarter systemThreads_;
    std::vector<FlightBuffer> buffers_;
    FlightWorkers workers_;  // after the buffers, so that its threads end before they go
};

}  // namespace tarvex
