// A ProgramState on the in-memory doubles, for the fuzz targets.
#pragma once

#include "platform/console_memory.h"
#include "platform/files_memory.h"
#include "platform/serial_fake.h"
#include "shell/program_state.h"

namespace tarvex::fuzzing {

struct FuzzPlatform {
    FakeClock clock;
    MemoryConsole console{&clock};
    MemoryFileSystem files;
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
    ProgramState ps{platform};

    FuzzPlatform() { SetStartingValues(ps); }
};

}  // namespace tarvex::fuzzing
