/*
 * Asks Windows for the peak working set of the test process and gives it in kilobytes, or 0 when
 * the query fails.
 */
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include "support/process_memory.h"

namespace tarvex::testing {

long PeakResidentKilobytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

}  // namespace tarvex::testing
