#include <windows.h>

#include <bit>
#include <cstdint>

#include "platform/processors.h"

namespace tarvex {

// The mask covers the process's processor group (up to 64 CPUs), which is where its threads run
// unless it asks for more.
int UsableProcessorCount() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system)) return 1;
    const int count = std::popcount(static_cast<std::uintptr_t>(process));
    return count > 0 ? count : 1;
}

}  // namespace tarvex
