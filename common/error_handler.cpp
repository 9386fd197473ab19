/*
 * Turns a failure code into one of three outcomes: carry on, have the caller reopen its port, or
 * end the program. A constant table holds the verdicts for the known codes; Judge looks a code up,
 * and FailureHandler acts on the result through the console, the files and the serial port. Ending
 * is done by throwing ProgramEnd, so the stack unwinds to whoever catches it.
 */
#include "common/error_handler.h"

#include <array>
#include <string_view>

namespace tarvex {

namespace {

using Step = Verdict::Step;

struct FailureEntry {
    Failure failure;
    Verdict verdict;
};

constexpr Verdict kGoOn{};
// No message, so nothing reaches the screen; FileExists turns the flag into its false answer.
constexpr Verdict kNameMissing{Step::GoOn, "", true};
constexpr Verdict kReopen{Step::ReopenPort, ""};
// The verdict keeps a view of message, not a copy, so the text must outlive it; the table passes
// string literals, which last for the whole run.
constexpr Verdict EndWith(std::string_view message) {
    return {Step::End, message};
}
constexpr Verdict NoteAndGoOn(std::string_view message) {
    return {Step::GoOn, message};
}

constexpr std::array<FailureEntry, 19> kFailureTable{{
    {failure::kNumericOverflow, kGoOn},
    {failure::kFileNotFound, kNameMissing},
    {failure::kSerialTimeout, kReopen},
    {failure::kSerialFault, kReopen},
    {failure::kDeviceIo, kReopen},
    {failure::kSerialOverflow, kReopen},
    {failure::kDiskFull, EndWith("Disk full -Program Interrupted")},
    {failure::kReadPastEnd, EndWith("Read file past end -Program Interrupted")},
    {failure::kBadFileName, EndWith("Bad file name -Program Interrupted")},
    {failure::kTooManyFiles, EndWith("Too many files -Program Interrupted")},
    {failure::kWriteProtected, EndWith("Disk Write protected -Program Interrupted")},
    {failure::kDriveNotReady, EndWith("Drive not ready -Program Interrupted")},
    {failure::kMediaError, EndWith("Disk media error -Program Interrupted")},
    {failure::kPathNotFound, EndWith("Disk path not found -Program Interrupted")},
    // Finer reasons of the companion programs' messages: the screen keeps its texts for them.
    {failure::kReservedName, EndWith("Bad file name -Program Interrupted")},
    {failure::kFileInUse, EndWith("Disk Write protected -Program Interrupted")},
    {failure::kBadLineCrc, NoteAndGoOn("ERROR - Bad Line CRC")},
    {failure::kBadFlightHeaderCrc, NoteAndGoOn("ERROR - Bad Flight Header CRC")},
    {failure::kBadRecordCrc, NoteAndGoOn("ERROR - Bad Record CRC")},
}};

// Exit statuses: 0 after "End of Program", 1 after a file failure, 2 after an unexpected one.
constexpr int kExitFileFailure = 1;
constexpr int kExitUnexpected = 2;

}  // namespace

Verdict Judge(Failure failure) {
    // Success has no table entry: without this test it would fall through to the unknown verdict
    // and end the program.
    if (failure == failure::kNone) return kGoOn;
    for (const auto& entry : kFailureTable) {
        if (entry.failure == failure) return entry.verdict;
    }
    return {Step::End, "", false, true};
}

Verdict FailureHandler::Handle(Failure failure, Location location) {
    const Verdict verdict = tarvex::Judge(failure);
    // Must come before the switch: an unknown verdict also has Step::End, but its message is empty
    // and would leave a blank line.
    if (verdict.unknown) EndUnknown(failure, location);
    switch (verdict.step) {
        case Step::GoOn:
            if (!verdict.message.empty()) console_.WriteLine(verdict.message);
            return verdict;
        case Step::ReopenPort:
            return verdict;
        case Step::End:
            break;
    }
    console_.MoveCursor(screenRows_ - 1, 1);
    console_.WriteLine(verdict.message);
    EndProgram(kExitFileFailure, std::string(verdict.message));
}

void FailureHandler::EndUnknown(Failure failure, Location location) {
    console_.MoveCursor(14, 2);
    console_.Write("Pgrm-cntr :" + PrintedNumber(static_cast<int>(location)));
    console_.NextPrintZone();
    console_.WriteLine(PrintedNumber(FailureNumber(failure)));
    // Reads the row back from the console, so the final message keeps the print-zone spacing;
    // substr(1) drops column 1, left of where the text began.
    EndProgram(kExitUnexpected, console_.RowText(14).substr(1));
}

void FailureHandler::HandleError(Failure failure, Location location) {
    // Only the download has a serial line to reopen, and it asks for its verdicts itself.
    (void)Handle(failure, location);
}

bool FailureHandler::Succeeded(Failure failure, Location location) {
    if (failure == failure::kNone) return true;
    HandleError(failure, location);
    return false;
}

bool FailureHandler::FileExists(Failure failure, Location location) {
    // A bad-CRC note or a reopen verdict still gives true; a failure that ends the program throws
    // out of Handle and gives no answer.
    return failure == failure::kNone || !Handle(failure, location).nameMissing;
}

void FailureHandler::EndProgram(int exitStatus, std::string lastMessage) {
    // Everything is closed and the last screen shown before the throw, since nothing after it
    // runs.
    files_.CloseAll();
    if (serial_ != nullptr) serial_->Close();
    console_.PresentNow();
    throw ProgramEnd{exitStatus, std::move(lastMessage)};
}

}  // namespace tarvex
