#include <sys/resource.h>

#include "support/process_memory.h"

namespace tarvex::testing {

long PeakResidentKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;  // kilobytes on Linux
}

}  // namespace tarvex::testing
