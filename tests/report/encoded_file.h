// Data files put together from encoded flight blocks, for tests that go through the decoder.
#pragma once

#include <string>
#include <vector>

#include "generator/flight_encoder.h"

namespace tarvex::report::testing {

// A record that changes nothing (one value byte at a position no channel uses here): it gives
// an odd block its even length.
inline void EvenOut(std::string& block) {
    if (block.size() % 2 == 0) return;
    sample::RawRecord parity;
    parity.presence[3] = 0x80;
    parity.values = {1};
    block += sample::RecordBytes(parity);
}

// The header lines (aircraft N4471T, the alarm line given, monitor `model`), a directory line
// per block, the blocks and the closing line.
inline std::string DataFileOf(const std::string& alarmLine, const char* model,
                              const std::vector<std::string>& blocks) {
    std::string text = sample::HeaderLine("U,N4471T") + alarmLine;
    text += sample::HeaderLine("F,0,56,0,2950,0");
    text += sample::HeaderLine("T,6,2,3,14,5,0");
    text += sample::HeaderLine(std::string("C,") + model + ",4127,1,0,213");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        text += sample::HeaderLine("D," + std::to_string(i + 1) + "," +
                                   std::to_string(blocks[i].size() / 2));
    }
    text += sample::HeaderLine("L,0");
    for (const std::string& b : blocks) text += b;
    return text + sample::HeaderLine("E,0");
}

}  // namespace tarvex::report::testing
