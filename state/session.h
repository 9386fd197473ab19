// Session: what every part of the program works through for the whole run: the platform's
// services and the failure handler. The menus, the download and the de-compress run are
// handed this, not the shell's own values.
#pragma once

#include <cstdint>
#include <string>

#include "common/error_handler.h"
#include "common/title.h"
#include "platform/platform.h"

namespace tarvex {

struct Session {
    // NOLINTBEGIN(readability-identifier-naming)
    static constexpr std::uint8_t screenRows = kLayoutRows;
    // NOLINTEND(readability-identifier-naming)

    explicit Session(Platform& services)
        : platform(services),
          failures(services.console, services.files, &services.serial, screenRows) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Platform& platform;
    FailureHandler failures;

    Console& console() { return platform.console; }
    FileSystem& files() { return platform.files; }
    Clock& clock() { return platform.clock; }
    SerialPort& serial() { return platform.serial; }
    Waiter& waiter() { return platform.waiter; }
};

inline void HandleError(Session& session, Failure code, Location location) {
    session.failures.HandleError(code, location);
}
inline bool Succeeded(Session& session, Failure code, Location location) {
    return session.failures.Succeeded(code, location);
}
inline bool FileExists(Session& session, Failure code, Location location) {
    return session.failures.FileExists(code, location);
}
[[noreturn]] inline void EndProgram(Session& session, int exitStatus, std::string lastMessage) {
    session.failures.EndProgram(exitStatus, std::move(lastMessage));
}

}  // namespace tarvex
