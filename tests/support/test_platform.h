// A ProgramState on test doubles: in-memory screen and files, a fake clock and serial port.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/decompress_driver.h"
#include "doubles/console_memory.h"
#include "doubles/files_memory.h"
#include "doubles/serial_fake.h"
#include "state/program_state.h"
#include "state/screen.h"

namespace tarvex::testing {

struct TestPlatform {
    FakeClock clock;
    MemoryConsole console{&clock};
    MemoryFileSystem files;
    FakeSerialPort serial{clock};
    FakeWaiter waiter{clock, &serial};
    Platform platform{console, files, clock, serial, waiter};
    ProgramState ps{platform};

    // Flights decoded side by side in DeCompress (0: DefaultFlightJobs of the usable CPUs).
    int flightJobs = 0;
    // Where its workers' threads come from (null: the system's).
    ThreadStarter* threads = nullptr;
    // The small files of the tests go to the workers too, so that their steps are tested.
    std::uint64_t aheadFromBytes = 0;

    TestPlatform() { SetStartingValues(ps); }

    // The de-compress run on these doubles, keeping what runs keep in the program state.
    DecompressResult DeCompress(const std::string& dataFileName) {
        DecompressEnvironment env{
            console,   files, clock, ps.failures, [this](int ms) { PauseDiscardingKeys(ps, ms); },
            flightJobs};
        env.threads = threads;
        env.aheadFromBytes = aheadFromBytes;
        return DeCompressDataFile(env, dataFileName, ps.decompressMemory);
    }
};

}  // namespace tarvex::testing
