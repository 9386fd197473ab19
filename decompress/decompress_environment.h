// What a de-compress run works with: the screen, the files, the date and the failure handler.
#pragma once

#include <functional>

#include "common/error_handler.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"

namespace tarvex {

struct DecompressEnvironment {
    Console& console;
    FileSystem& files;
    Clock& clock;  // today's date for the CSV headers
    FailureHandler& failures;
    // The pause that lets the closing fuel line be read (none in a batch run).
    std::function<void(int ms)> pause;
    // Flights decoded side by side: 1 decodes each flight in its turn, 0 uses one thread per
    // CPU this process may run on. What the run shows and writes is the same for every number.
    int flightJobs = 0;
    // The batch converter's run: a file that is not a data file is refused before anything is
    // shown or written, and the run ends without its key prompt, as nobody is there to answer.
    bool refuseOtherFiles = false;
    bool waitForKey = true;
    // The flights' progress rows are made and written; a batch run that prints no rows does
    // without them (the dropped records are still counted and reported).
    bool showRows = true;
};

}  // namespace tarvex
