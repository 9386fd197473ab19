// The program's one failure handler.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/serial.h"

namespace tarvex {

// Thrown when the handler ends the program; caught once, in main, which closes every file and
// the serial port, restores the terminal and leaves `lastMessage` readable in it.
struct ProgramEnd {
    int exitStatus;
    std::string lastMessage;
    std::string note = {};  // a second line that says more, below the message (or empty)
};

// Acts on failure codes by the program's one table: go on (after noting a missing file, after
// reopening the serial port, or after a message), or end the program with a message.
class FailureHandler {
  public:
    // serial may be null where there is none.
    FailureHandler(Console& console, FileSystem& files, SerialPort* serial, int screenRows)
        : console_(console), files_(files), serial_(serial), screenRows_(screenRows) {}

    // Returns when the caller is to go on with its next step, or throws ProgramEnd.
    // `location` names the failing operation in the diagnostic line.
    void HandleError(std::uint16_t code, int location);
    // True when code is 0; otherwise hands the code to HandleError and, if that returns,
    // false (the rest of the failed step is skipped).
    bool Succeeded(std::uint16_t code, int location);
    // The answer to a probe or an open: false when the code says no file has the name, true
    // when it is 0 or the handler goes on after any other failure. Every code but 0 is handled
    // as HandleError does.
    bool FileExists(std::uint16_t code, int location);
    // Ends the program: closes every file and the serial port.
    [[noreturn]] void EndProgram(int exitStatus, std::string lastMessage);

    // What a serial failure does: the download installs its "reopen the port". Until then, and
    // in a program without a serial line, a serial failure is passed over.
    void SetReopenPort(std::function<void()> reopenPort) { reopenPort_ = std::move(reopenPort); }

  private:
    enum class Outcome : std::uint8_t { GoOn, FileMissing };
    Outcome Act(std::uint16_t code, int location);

    Console& console_;
    FileSystem& files_;
    SerialPort* serial_;
    int screenRows_;
    std::function<void()> reopenPort_;
};

}  // namespace tarvex
