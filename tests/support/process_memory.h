// How much memory the test process has used at most, on every system.
#pragma once

namespace tarvex::testing {

// The process's peak resident memory so far, in kilobytes.
long PeakResidentKilobytes();

}  // namespace tarvex::testing
