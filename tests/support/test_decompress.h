// The de-compress run on test doubles, keeping what one run leaves for the next as the shell
// does.
#pragma once

#include <cstdint>
#include <string>

#include "conversion/decompress_driver.h"
#include "state/screen.h"
#include "support/test_platform.h"

namespace tarvex::testing {

struct DecompressPlatform : TestPlatform {
    DecompressMemory decompressMemory;
    // Flights decoded side by side in DeCompress (0: DefaultFlightJobs of the usable CPUs).
    int flightJobs = 0;
    // Where its workers' threads come from (null: the system's).
    ThreadStarter* threads = nullptr;
    // The small files of the tests go to the workers too, so that their steps are tested.
    std::uint64_t aheadFromBytes = 0;

    DecompressResult DeCompress(const std::string& dataFileName) {
        DecompressEnvironment env{console,
                                  files,
                                  clock,
                                  session.failures,
                                  [this](int ms) { PauseDiscardingKeys(session, ms); },
                                  flightJobs};
        env.threads = threads;
        env.aheadFromBytes = aheadFromBytes;
        return DeCompressDataFile(env, dataFileName, decompressMemory);
    }
};

}  // namespace tarvex::testing
