// One header line through the checksum, the field split and the taking of its values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decoding/header_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex::HeaderValues values;
    const tarvex::HeaderLine line =
        tarvex::TakeHeaderLine(std::string_view(reinterpret_cast<const char*>(data), size), values);
    if (line.recordLetter.size() > 1 || values.flightCount > tarvex::kMaxFlights) std::abort();
    return 0;
}
