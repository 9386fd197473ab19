// What the machine offers this process to run on.
#pragma once

namespace tarvex {

// The CPUs this process may run on (its affinity mask, not the machine's count), at least 1.
int UsableProcessorCount();

}  // namespace tarvex
