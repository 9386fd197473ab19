// A whole data file through the de-compress run, on the in-memory screen and files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/test_decompress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex::testing::DecompressPlatform f;
    // Half the inputs (by their last byte) decode their flights side by side on two threads,
    // half each in its turn: both ways are fuzzed without a thread per CPU for every input.
    f.flightJobs = size > 0 && (data[size - 1] & 1U) != 0 ? 2 : 1;
    f.files.files["R.DAT"].assign(reinterpret_cast<const char*>(data), size);
    // Every poll of the wait for the closing key draws the whole screen: a key a minute away
    // made that drawing cost a run twenty times its decoding. So one key is there at once, for
    // a run without the fuel line's pause, and one comes just after that pause of a second,
    // which drops the keys typed in it. A longer pause would drop both and end the wait with
    // ScriptExhausted, which stops the fuzzer on its first input.
    f.console.PushKey(' ', 0);
    f.console.PushKey(' ', 1'001);
    f.DeCompress("R.DAT");
    for (int k = 0; k < tarvex::kCsvChannelCount; ++k) {
        if (f.files.IsOpen(tarvex::CsvChannel(k))) std::abort();
    }
    if (f.files.IsOpen(tarvex::Channel::Data)) std::abort();
    return 0;
}
