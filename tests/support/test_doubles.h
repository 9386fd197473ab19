// The platform on test doubles: in-memory screen and files, a fake clock, serial port and
// waiter.
#pragma once

#include "doubles/clock_fake.h"
#include "doubles/console_memory.h"
#include "doubles/files_memory.h"
#include "doubles/serial_fake.h"
#include "platform/platform.h"

namespace tarvex::testing {

struct TestDoubles {
    FakeClock clock;
    MemoryConsole console{&clock};
    MemoryFileSystem files;
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
};

}  // namespace tarvex::testing
