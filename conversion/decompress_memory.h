// What one de-compress run leaves for the next in the same program run.
#pragma once

#include <cstdint>

#include "decoding/header_lines.h"

namespace tarvex {

// A data file without a "U" line shows the aircraft of the file before it, and so on for every
// header value; the closing fuel line shows when the last flight whose columns were chosen, in
// this run or an earlier one, had fuel flow.
struct DecompressMemory {
    HeaderValues headerValues;
    std::uint8_t hasFuelFlow = 0;
};

}  // namespace tarvex
