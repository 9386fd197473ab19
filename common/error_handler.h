// The program's one failure handler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/failure_codes.h"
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

// Where a failure came from: the number the line for a failure the table does not know shows
// ("Pgrm-cntr : 2301").
enum class Location : int {};
// For the failures whose verdict never shows where they came from (the check-value notes).
inline constexpr Location kNoLocation{0};

// What is to be done about a failure, by the program's one table.
struct [[nodiscard]] Verdict {
    enum class Step : std::uint8_t {
        GoOn,        // after writing `message` when there is one
        ReopenPort,  // the serial line failed: its owner opens it again, then goes on
        End,         // the program ends with `message` on the last row
    };
    Step step = Step::GoOn;
    std::string_view message;
    // GoOn: the failure says that no file has the name.
    bool nameMissing = false;
    // End: a failure the table does not know; the message is the line that names it and where
    // it came from.
    bool unknown = false;
};

// Looks the failure up in the table; decides nothing else and touches nothing.
Verdict Judge(Failure failure);

// Acts on the verdicts that are the handler's own: it writes the message a verdict goes on
// after, and it ends the program. Reopening the port is left to the port's owner.
class FailureHandler {
  public:
    // serial may be null where there is none.
    FailureHandler(Console& console, FileSystem& files, SerialPort* serial, int screenRows)
        : console_(console), files_(files), serial_(serial), screenRows_(screenRows) {}

    // Returns the verdict when the caller is to go on (GoOn) or to reopen its port first
    // (ReopenPort), or throws ProgramEnd.
    Verdict Handle(Failure failure, Location location);
    // Handle for a caller without a serial line: a verdict to reopen the port is passed over.
    void HandleError(Failure failure, Location location);
    // True when there is no failure; otherwise hands it to HandleError and, if that returns,
    // false (the rest of the failed step is skipped).
    bool Succeeded(Failure failure, Location location);
    // The answer to a probe or an open: false when the failure says no file has the name, true
    // when there is none or the handler goes on after it. Every failure but none is handled as
    // HandleError does.
    [[nodiscard]] bool FileExists(Failure failure, Location location);
    // Ends the program: closes every file and the serial port.
    [[noreturn]] void EndProgram(int exitStatus, std::string lastMessage);

  private:
    [[noreturn]] void EndUnknown(Failure failure, Location location);

    Console& console_;
    FileSystem& files_;
    SerialPort* serial_;
    int screenRows_;
};

}  // namespace tarvex
