// What a de-compress run works with: the screen, the files, the date and the failure handler.
#pragma once

#include <cstdint>
#include <functional>

#include "common/error_handler.h"
#include "decoding/flight_header.h"
#include "decoding/header_lines.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/thread_start.h"

namespace tarvex {

class FlightPool;
class NameBook;

// The workers of a run on processors CPUs: one fewer than the CPUs, so that the thread that
// names and creates the files, which every worker waits on, keeps a CPU of its own (on 15 CPUs,
// 14 workers finish the run a tenth sooner than 15); two on two CPUs, which beat one.
constexpr int DefaultFlightJobs(int processors) {
    return processors <= 2 ? processors : processors - 1;
}

// A file whose flights hold fewer bytes than this is decoded on one thread: decoding it takes
// less than handing its flights to workers and waking them (a folder of small files ran a sixth
// slower with workers than without).
inline constexpr std::uint64_t kAheadFromBytes = std::uint64_t{64} * 1024;

struct DecompressEnvironment {
    Console& console;
    FileSystem& files;
    Clock& clock;  // today's date for the CSV headers
    FailureHandler& failures;
    // The pause that lets the closing fuel line be read (none in a batch run).
    std::function<void(int ms)> pause;
    // Flights decoded side by side: 1 decodes each flight in its turn, 0 uses
    // DefaultFlightJobs. What the run shows and writes is the same for every number.
    int flightJobs = 0;
    // Where the workers' threads come from (null: the system's). A thread refused leaves the
    // run with fewer, down to the caller's alone.
    ThreadStarter* threads = nullptr;
    // The workers, kept from one data file to the next by a run over many (null: each run
    // makes its own, with threads from `threads`); flightJobs is then the pool's.
    FlightPool* pool = nullptr;
    // The output folder's names for the flights named ahead of their turn, kept from one data
    // file to the next by a run over many, so that the folder is listed once (null: a run that
    // names flights ahead lists the folder itself).
    NameBook* names = nullptr;
    // Files whose flights hold fewer bytes are decoded on one thread whatever flightJobs says.
    std::uint64_t aheadFromBytes = kAheadFromBytes;
    // The batch converter's run: a file that is not a data file is refused before anything is
    // shown or written, and the run ends without its key prompt, as nobody is there to answer.
    bool refuseOtherFiles = false;
    bool waitForKey = true;
    // The flights' progress rows are made and written; a batch run that prints no rows does
    // without them (the dropped records are still counted and reported).
    bool showRows = true;
    // The flights to convert, by their header and the file's values (null: every flight). A
    // flight left out is neither read nor shown, as a flight of length 0 is not.
    std::function<bool(const HeaderValues& values, const FlightHeader& header)> flightWanted =
        nullptr;
};

}  // namespace tarvex
