// A ProgramState on test doubles: in-memory screen and files, a fake clock and serial port.
#pragma once

#include "platform/console_memory.h"
#include "platform/files_memory.h"
#include "platform/serial_fake.h"
#include "shell/program_state.h"

namespace tarvex::testing {

struct TestPlatform {
    FakeClock clock;
    MemoryConsole console{&clock};
    MemoryFileSystem files;
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
    ProgramState ps{platform};

    TestPlatform() { SetStartingValues(ps); }
};

}  // namespace tarvex::testing
