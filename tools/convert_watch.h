// The watch of tarvex-convert --watch: sleeps until data files land in a folder and converts
// each once its writer is done with it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/folder_watch.h"

namespace tarvex {

struct WatchTimes {
    // After a file is closed or moved in: a download that closes and opens its file again
    // goes on within this time, and is then not converted half.
    int settleMs = 500;
    // Where the system does not tell of closing: how long a file is left unchanged first.
    int quietMs = 2000;
    // The longest sleep when nothing happens: a stop request the system's wait does not see
    // is answered within it.
    int idleWaitMs = 1000;
};

struct WatchHooks {
    std::function<void(const std::string& name)> convert;  // a data file of the folder, by name
    std::function<std::int64_t()> nowMs;                   // a clock that never jumps
    std::function<void()> checkStop;                       // throws InterruptRequested
    // After the files present at the start, and after each round of files that landed: once
    // per round, not per file, so that a folder of many files is not summed up again each time.
    std::function<void()> afterFiles;
};

// Whether a name is a data file's (*.DAT in either case); other files are left alone.
bool IsDataFileName(const std::string& name);

enum class WatchEnd : std::uint8_t { FolderGone };

// Converts the data files named in existing first, then every one that lands or changes, until
// a stop request (InterruptRequested, between files) or the folder goes.
WatchEnd RunWatch(FolderWatch& watch, const std::vector<std::string>& existing,
                  const WatchTimes& times, const WatchHooks& hooks);

}  // namespace tarvex
