// A whole file written to standard output in place of a named file ("-o -").
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/system.h"

namespace tarvex::tools {

// Flushes what was written to standard output; false, having said why on standard error, when
// any of it could not be written. A stream can carry its error flag from a write whose errno has
// since been overwritten; it then reads as an input/output error rather than "Success".
inline bool FinishStandardOutput(const char* program) {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
    std::fprintf(stderr, "%s: standard output: %s\n", program,
                 std::strerror(errno != 0 ? errno : EIO));
    return false;
}

// Writes bytes unchanged (binary on every system); false, having said why on standard error,
// when they could not all be written.

inline bool PrintWhole(const char* program, std::string_view bytes) {
    MakeStandardOutputBinary();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return FinishStandardOutput(program);
}

}  // namespace tarvex::tools
