// One flight's bytes (flight header and records) through the byte reader, the record decoder
// and the CSV writers, behind a fixed, valid header section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "decompress/decompress_driver.h"
#include "sample/flight_encoder.h"
#include "support/test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using tarvex::sample::HeaderLine;
    if (size < 2) return 0;
    // The first byte chooses the channel table; the rest is the flight, cut to an even length.
    const bool twin = (data[0] & 1) != 0;
    std::string flight(reinterpret_cast<const char*>(data + 1), (size - 1) & ~std::size_t{1});
    std::string file = HeaderLine("U,FUZZ") + HeaderLine("F," + std::to_string(data[0] >> 1)) +
                       HeaderLine(twin ? "C,760,0,0,0,1" : "C,700,0,0,0,1") +
                       HeaderLine("D,1," + std::to_string(flight.size() / 2)) + HeaderLine("L") +
                       flight + HeaderLine("E");
    tarvex::testing::TestPlatform f;
    f.files.files["R.DAT"] = file;
    f.ps.dataFileName = "R.DAT";
    f.console.PushKey(' ', 60'000);  // after the fuel line's pause, which drops keys
    tarvex::DeCompressDataFile(f.ps);
    if (f.files.IsOpen(tarvex::Channel::Csv) || f.files.IsOpen(tarvex::Channel::Data)) std::abort();
    return 0;
}
