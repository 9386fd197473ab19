// A whole data file through the de-compress run, on the in-memory screen and files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex::testing::TestPlatform f;
    f.files.files["R.DAT"].assign(reinterpret_cast<const char*>(data), size);
    f.console.PushKey(' ', 60'000);  // after the fuel line's pause, which drops keys
    f.DeCompress("R.DAT");
    if (f.files.IsOpen(tarvex::Channel::Csv) || f.files.IsOpen(tarvex::Channel::Data)) std::abort();
    return 0;
}
