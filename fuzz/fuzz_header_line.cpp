// One header line through the checksum, the field split and the taking of its values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "decompress/header_lines.h"
#include "support/test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex::testing::TestPlatform f;
    tarvex::ProgramState& ps = f.ps;
    ps.lineText.assign(reinterpret_cast<const char*>(data), size);
    tarvex::CheckHeaderLine(ps);
    tarvex::SplitHeaderFields(ps);
    tarvex::TakeHeaderValues(ps);
    if (ps.recordLetter.size() > 1 || ps.flightCount > tarvex::kMaxFlights) std::abort();
    return 0;
}
