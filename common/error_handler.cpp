#include "common/error_handler.h"

#include <array>
#include <string_view>

#include "platform/failure_codes.h"

namespace tarvex {

namespace {

enum class Action { Continue, AnswerMissing, ReopenPort, EndWithMessage, WriteAndContinue };

struct FailureEntry {
    std::uint16_t code;
    Action action;
    std::string_view message;
};

constexpr std::array<FailureEntry, 20> kFailureTable{{
    {failure::kNumericOverflow, Action::Continue, ""},
    {failure::kFileNotFound, Action::AnswerMissing, ""},
    {failure::kSerialTimeout, Action::ReopenPort, ""},
    {failure::kSerialFault, Action::ReopenPort, ""},
    {failure::kDeviceIo, Action::ReopenPort, ""},
    {failure::kSerialOverflow, Action::ReopenPort, ""},
    {failure::kDiskFull, Action::EndWithMessage, "Disk full -Program Interrupted"},
    {failure::kReadPastEnd, Action::EndWithMessage, "Read file past end -Program Interrupted"},
    {failure::kBadFileName, Action::EndWithMessage, "Bad file name -Program Interrupted"},
    {failure::kTooManyFiles, Action::EndWithMessage, "Too many files -Program Interrupted"},
    {failure::kWriteProtected, Action::EndWithMessage, "Disk Write protected -Program Interrupted"},
    {failure::kDriveNotReady, Action::EndWithMessage, "Drive not ready -Program Interrupted"},
    {failure::kMediaError, Action::EndWithMessage, "Disk media error -Program Interrupted"},
    {failure::kPathNotFound, Action::EndWithMessage, "Disk path not found -Program Interrupted"},
    // Finer reasons of the companion programs' messages: the screen keeps its texts for them.
    {failure::kReservedName, Action::EndWithMessage, "Bad file name -Program Interrupted"},
    {failure::kFileInUse, Action::EndWithMessage, "Disk Write protected -Program Interrupted"},
    {failure::kBadLineCrc, Action::WriteAndContinue, "ERROR - Bad Line CRC"},
    {failure::kBadFlightHeaderCrc, Action::WriteAndContinue, "ERROR - Bad Flight Header CRC"},
    {failure::kBadRecordCrc, Action::WriteAndContinue, "ERROR - Bad Record CRC"},
    {failure::kNone, Action::Continue, ""},
}};

const FailureEntry* FindFailure(std::uint16_t code) {
    for (const auto& entry : kFailureTable) {
        if (entry.code == code && code != failure::kNone) return &entry;
    }
    return nullptr;
}

// Exit statuses: 0 after "End of Program", 1 after a file failure, 2 after an unexpected one.
constexpr int kExitFileFailure = 1;
constexpr int kExitUnexpected = 2;

}  // namespace

FailureHandler::Outcome FailureHandler::Act(std::uint16_t code, int location) {
    const FailureEntry* entry = FindFailure(code);
    if (entry == nullptr) {
        console_.MoveCursor(14, 2);
        console_.Write("Pgrm-cntr :" + PrintedNumber(location));
        console_.NextPrintZone();
        console_.WriteLine(PrintedNumber(code));
        EndProgram(kExitUnexpected, console_.RowText(14).substr(1));
    }
    switch (entry->action) {
        case Action::Continue:
            return Outcome::GoOn;
        case Action::AnswerMissing:
            return Outcome::FileMissing;
        case Action::ReopenPort:
            if (reopenPort_) reopenPort_();
            return Outcome::GoOn;
        case Action::WriteAndContinue:
            console_.WriteLine(entry->message);
            return Outcome::GoOn;
        case Action::EndWithMessage:
            break;
    }
    console_.MoveCursor(screenRows_ - 1, 1);
    console_.WriteLine(entry->message);
    EndProgram(kExitFileFailure, std::string(entry->message));
}

void FailureHandler::HandleError(std::uint16_t code, int location) {
    Act(code, location);
}

bool FailureHandler::Succeeded(std::uint16_t code, int location) {
    if (code == failure::kNone) return true;
    HandleError(code, location);
    return false;
}

bool FailureHandler::FileExists(std::uint16_t code, int location) {
    return code == failure::kNone || Act(code, location) != Outcome::FileMissing;
}

void FailureHandler::EndProgram(int exitStatus, std::string lastMessage) {
    files_.CloseAll();
    if (serial_ != nullptr) serial_->Close();
    console_.PresentNow();
    throw ProgramEnd{exitStatus, std::move(lastMessage)};
}

}  // namespace tarvex
