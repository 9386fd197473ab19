// Running another of the programs, installed beside the running one, and waiting for its end:
// tarvex-convert --watch has tarvex-report make the folder's page, so that a page that fails
// (or runs out of memory on a large folder) cannot take the watch down with it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvex {

// The path of the program called name (without ".exe": Windows adds it) in the running
// program's own folder; "" when that folder cannot be found.
std::string ProgramBeside(const std::string& name);

struct CompanionEnd {
    bool started = false;
    int exitStatus = -1;  // -1 when it did not exit by itself (ended by a signal)
    std::string failure;  // why it could not be started or waited for
};

// Runs path with args as its argument vector (no shell reads them), standard input and
// outputs shared with this program, and waits for its end. checkStop is asked while it
// waits; when it throws, the program is asked to stop, waited for, and the exception goes on.
CompanionEnd RunCompanion(const std::string& path, const std::vector<std::string>& args,
                          const std::function<void()>& checkStop);

}  // namespace tarvex
