// The port settings file: whatever it holds, the settings stay valid and nothing ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "download/download.h"
#include "download/port_config.h"
#include "support/test_platform.h"

// Feeds the input to ReadPortConfig as an in-memory TARVEX.CFG and aborts, which the fuzzer
// reports as a crash, when a check on the result fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex::testing::TestPlatform f;
    tarvex::Download download{f.session};
    // A rejected field keeps its earlier value, so the checks below need valid ones here:
    // "COM3:","300" ends as COM3: and 19200.
    download.UsePort("COM1:", "19200");
    f.files.files["TARVEX.CFG"].assign(reinterpret_cast<const char*>(data), size);
    tarvex::ReadPortConfig(download);
    const std::string& port = download.port().portName;
    const std::string& baud = download.port().baudText;
    if (port != "COM1:" && port != "COM2:" && port != "COM3:" && port != "COM4:") std::abort();
    if (baud != "9600" && baud != "19200") std::abort();
    // ReadPortConfig closes the channel before it looks at a read failure, so this holds for
    // unreadable files too.
    if (f.files.IsOpen(tarvex::Channel::Config)) std::abort();
    return 0;
}
