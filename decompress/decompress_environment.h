// What a de-compress run works with: the screen, the files, the date and the failure handler.
#pragma once

#include <functional>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/error_handler.h"

namespace tarvex {

struct DecompressEnvironment {
    Console& console;
    FileSystem& files;
    Clock& clock;  // today's date for the CSV headers
    FailureHandler& failures;
    // The pause that lets the closing fuel line be read (none in a batch run).
    std::function<void(int ms)> pause;
};

}  // namespace tarvex
