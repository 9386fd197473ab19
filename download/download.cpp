#include "download/download.h"

#include <algorithm>
#include <array>

#include "download/download_naming.h"
#include "download/download_status.h"
#include "download/port_config.h"
#include "download/serial_setup.h"
#include "platform/interrupts.h"
#include "platform/keys.h"
#include "state/program_state.h"
#include "state/screen.h"

namespace tarvex {

namespace {

constexpr int kDownloadPoll = 2301;
constexpr int kDownloadRead = 2302;
constexpr int kDownloadWrite = 2303;
constexpr int kDownloadClose = 2304;
constexpr int kDownloadDelete = 2305;
constexpr int kDownloadSync = 2306;

constexpr std::int32_t kMinimumKeptBytes = 25;
constexpr std::int32_t kStartQuietSeconds = 10;
constexpr int kClosingPauseMs = 2000;
// Waits are short enough for Esc to answer at once on a console that cannot wake the waiter,
// and long enough that waiting costs nothing.
constexpr int kLongestWaitMs = 100;
// How long arriving bytes gather between two passes of the receive loop: each pass costs a
// wake, a read, a write and a redraw of the length, so they are let come twenty times a second
// rather than a hundred, which keeps the length shown running smoothly. At 19200 baud that is
// about 100 bytes, far below what any serial driver queues.
constexpr int kGatherMs = 50;
constexpr std::int16_t kMostGatheredBytes = 1024;

constexpr std::array<const char*, 4> kStateTexts = {"Com Idle   ", "Com Active ", "Com Off    ",
                                                    "File Done  "};
constexpr const char* kWaitingText = "Waiting to Download Data.  Press 'ESC' to Abort.";
constexpr const char* kDownloadingText = "Downloading...             Press 'ESC' to Abort.";
constexpr const char* kDownloadEndText = "Download End";

// Quiet time is measured on the monotonic clock, so midnight neither ends a download nor
// starts one.
std::int32_t QuietClockSeconds(ProgramState& ps) {
    return static_cast<std::int32_t>(ps.clock().MonotonicMs() / 1000);
}

std::int64_t TickPeriodMs(const ProgramState& ps) {
    return 1000 * std::max<std::int64_t>(ps.timerSeconds, 1);
}

int MsUntilNextEvent(ProgramState& ps, std::int64_t capMs) {
    const std::int64_t now = ps.clock().MonotonicMs();
    std::int64_t wait = capMs;
    if (ps.tickEvent.enabled) wait = std::min(wait, ps.tickEvent.nextDueMs - now);
    if (ps.reopenDueMs != 0) wait = std::min(wait, ps.reopenDueMs - now);
    return static_cast<int>(std::max<std::int64_t>(wait, 0));
}

bool PortHasBytes(ProgramState& ps) {
    std::size_t count = 0;
    if (!Succeeded(ps, ps.serial().BytesWaiting(count), kDownloadPoll)) return false;
    return count > 0;
}

const char* MessageForState(const ProgramState& ps) {
    if (ps.downloadState == ComIdle) return kWaitingText;
    if (ps.downloadState == ComActive) return kDownloadingText;
    return kDownloadEndText;
}

// While the port is missing the status row says why; once it is back, the usual text returns.
void ShowPortCondition(ProgramState& ps) {
    if (!ps.serial().IsOpen()) {
        ShowStatus(ps, ps.portTroubleText);
        ps.portTroubleShown = true;
    } else if (ps.portTroubleShown) {
        ShowStatus(ps, MessageForState(ps));
        ps.portTroubleShown = false;
    }
}

void RunDueTick(ProgramState& ps) {
    const std::int64_t now = ps.clock().MonotonicMs();
    if (!ps.tickEvent.enabled || now < ps.tickEvent.nextDueMs) return;
    // Ticks missed while the foreground was busy are dropped, keeping the phase.
    while (ps.tickEvent.nextDueMs <= now) ps.tickEvent.nextDueMs += TickPeriodMs(ps);
    OnDownloadTick(ps);
}

void ResetDownload(ProgramState& ps) {
    ps.bytesWritten = 0;
    ps.lastDataTime = QuietClockSeconds(ps) - kStartQuietSeconds;
    ps.receiveBuffer.clear();
    ps.writeChunk.clear();
    ps.downloadState = ComIdle;
    std::copy(kStateTexts.begin(), kStateTexts.end(), ps.stateTexts.begin());
    ps.portTroubleShown = false;
}

// Appends receiveBuffer to the data file; the screen is left alone.
void WriteReceivedBytes(ProgramState& ps) {
    const std::size_t length = ps.receiveBuffer.size();
    ps.chunkLength = static_cast<std::int16_t>(std::min<std::size_t>(length, INT16_MAX));
    ps.writeChunk.assign(ps.receiveBuffer, 0, length);
    ps.receiveBuffer.erase(0, length);
    ps.bytesWritten += static_cast<std::int32_t>(ps.writeChunk.size());
    if (ps.downloadFileOpen) {
        Succeeded(ps, ps.files().Write(Channel::Download, ps.writeChunk), kDownloadWrite);
    }
}

// Takes what the port has accepted into the file, however the download ends: Esc and a
// signal keep what has been received, so a user who stops just after the monitor has
// finished loses nothing. The port is read until it has been empty for kDrainQuietMs: a tty
// reports at most 4,095 bytes waiting and takes more from its driver only once they are read,
// so an empty queue right after a read does not mean that nothing more is there. A monitor
// still sending holds the end back by kDrainLongestMs at most.
// showLength is false on the way out after a signal, when the screen is not to be touched.
void KeepEverythingReceived(ProgramState& ps, bool showLength) {
    constexpr std::int64_t kDrainQuietMs = 100;
    constexpr std::int64_t kDrainLongestMs = 1000;
    constexpr int kDrainPollMs = 10;
    const std::int64_t start = ps.clock().MonotonicMs();
    std::int64_t lastBytes = start;
    for (std::int64_t now = start; now - lastBytes < kDrainQuietMs && now - start < kDrainLongestMs;
         now = ps.clock().MonotonicMs()) {
        if (!ps.arrivalEvent.enabled || !ps.serial().IsOpen()) break;
        if (!PortHasBytes(ps)) {
            ps.waiter().Sleep(kDrainPollMs);
            continue;
        }
        OnSerialData(ps);
        lastBytes = ps.clock().MonotonicMs();
        if (showLength) {
            FlushReceiveBuffer(ps);
        } else {
            WriteReceivedBytes(ps);
        }
    }
    if (!ps.receiveBuffer.empty()) WriteReceivedBytes(ps);
}

void RunReceiveLoop(ProgramState& ps) {
    bool bytesCame = false;
    for (;;) {
        // While bytes come, they are let gather between passes: one read, one write and one
        // redraw take in what would otherwise wake the loop a hundred times a second. A key
        // still ends the wait at once.
        if (bytesCame) {
            ps.waiter().WaitForKeys(MsUntilNextEvent(ps, kGatherMs));
        } else {
            ps.waiter().WaitForInput(MsUntilNextEvent(ps, kLongestWaitMs));
        }
        ReadKey(ps);
        if (ps.keyCode == keys::kEsc) {
            KeepEverythingReceived(ps, true);
            return;
        }
        ServiceDownloadEvents(ps);
        // A pass that found the queue well filled is not waited on: the line runs faster than
        // gathering was meant for (a pseudo-terminal unpaced), and the queue must not stand full.
        bytesCame = !ps.receiveBuffer.empty() && ps.bytesWaiting < kMostGatheredBytes;
        // Every byte goes to the file as it arrives: it exists nowhere else, and a program
        // killed outright keeps what it had written.
        if (!ps.receiveBuffer.empty() || ps.downloadState == ComOff) {
            if (ps.downloadState == ComOff) ps.downloadState = FileDone;
            FlushReceiveBuffer(ps);
        }
        if (ps.downloadState == FileDone) {
            KeepEverythingReceived(ps, true);
            return;
        }
    }
}

// Closes the data file, durable on the disk when it is kept; a file too short to keep is
// deleted. Returns true when it was deleted.
bool CloseDataFile(ProgramState& ps) {
    const bool kept = ps.bytesWritten >= kMinimumKeptBytes || ps.newDataFileName.empty();
    if (kept && ps.downloadFileOpen) {
        Succeeded(ps, ps.files().Sync(Channel::Download), kDownloadSync);
    }
    Succeeded(ps, ps.files().Close(Channel::Download), kDownloadClose);
    ps.downloadFileOpen = false;
    if (kept) return false;
    Succeeded(ps, ps.files().Delete(ps.newDataFileName), kDownloadDelete);
    return true;
}

// Ctrl+C, a closed terminal or SIGTERM end the program, but the download first ends as it
// would have: everything received is in the file and the 25-byte rule applies.
void EndInterruptedDownload(ProgramState& ps) {
    try {
        KeepEverythingReceived(ps, false);
    } catch (const InterruptRequested&) {
        // A second signal ends the reading at once; the first one ends the program.
        if (!ps.receiveBuffer.empty()) WriteReceivedBytes(ps);
    }
    if (CloseDataFile(ps)) ps.newDataFileName.clear();
    ps.serial().Close();
    ps.reopenDueMs = 0;
    ps.tickEvent.enabled = false;
}

void FinishDownload(ProgramState& ps) {
    if (CloseDataFile(ps)) {
        ShowStatus(ps, ps.newDataFileName + " Deleted: Too short to keep");
        ps.newDataFileName.clear();
    }
    ps.serial().Close();
    ps.reopenDueMs = 0;  // the port is closed on purpose now: no more reopening
    if (ps.downloadState == ComIdle) ps.downloadState = ComOff;
    PauseWithEvents(ps, kClosingPauseMs);
    ps.tickEvent.enabled = false;
    ShowTitle(ps);
    if (!ps.newDataFileName.empty()) ShowStatus(ps, "   New Download File: " + ps.newDataFileName);
}

}  // namespace

void ServiceDownloadEvents(ProgramState& ps) {
    const bool wasOpen = ps.serial().IsOpen();
    bool reopened = false;
    RunDueTick(ps);
    if (ps.reopenDueMs != 0 && ps.clock().MonotonicMs() >= ps.reopenDueMs) {
        ReopenSerialPort(ps);
        reopened = true;
    }
    if (ps.arrivalEvent.enabled && ps.serial().IsOpen() && PortHasBytes(ps)) OnSerialData(ps);
    if (reopened || wasOpen != ps.serial().IsOpen()) ShowPortCondition(ps);
}

void PauseWithEvents(ProgramState& ps, int ms) {
    const std::int64_t deadline = ps.clock().MonotonicMs() + ms;
    for (std::int64_t now = ps.clock().MonotonicMs(); now < deadline;
         now = ps.clock().MonotonicMs()) {
        ps.waiter().WaitForInput(std::max(
            1, MsUntilNextEvent(ps, std::min<std::int64_t>(deadline - now, kLongestWaitMs))));
        // A key typed now is meant for no screen: left waiting, an Esc that was to end the
        // download would end the menu that follows.
        DiscardTypedKeys(ps);
        ServiceDownloadEvents(ps);
    }
}

void OnSerialData(ProgramState& ps) {
    ps.arrivalEvent.enabled = false;
    std::size_t count = 0;
    if (Succeeded(ps, ps.serial().BytesWaiting(count), kDownloadPoll)) {
        count = std::min(count, kReceiveQueueSize);
        ps.bytesWaiting = static_cast<std::int16_t>(count);
        std::array<std::uint8_t, kReceiveQueueSize> bytes{};
        std::size_t got = 0;
        // A device that is gone reads nothing (or fails): that is no arrival of data.
        if (Succeeded(ps, ps.serial().Read(bytes.data(), count, got), kDownloadRead) && got > 0) {
            ps.receiveBuffer.append(reinterpret_cast<const char*>(bytes.data()), got);
            ps.lastDataTime = QuietClockSeconds(ps);
        }
    }
    ps.arrivalEvent.enabled = true;
}

void OnDownloadTick(ProgramState& ps) {
    ps.tickEvent.enabled = false;
    ps.quietSeconds = QuietClockSeconds(ps) - ps.lastDataTime;
    const float quiet = static_cast<float>(ps.quietSeconds);
    const std::uint8_t stateBefore = ps.downloadState;
    if (ps.downloadState == ComIdle && ps.downloadQuietSeconds > quiet) {
        ps.downloadState = ComActive;
        ShowStatus(ps, kDownloadingText);
    } else if (ps.downloadState == ComActive && ps.downloadQuietSeconds < quiet) {
        ps.downloadState = ComOff;
        ShowStatus(ps, kDownloadEndText);
    }
    DrawDownloadStatus(ps);
    // A new state is shown at once, not with the next redraw the arriving bytes bring.
    if (ps.downloadState != stateBefore) ps.console().Present();
    ps.tickEvent.enabled = true;
}

void FlushReceiveBuffer(ProgramState& ps) {
    ps.tickEvent.enabled = false;
    WriteReceivedBytes(ps);
    ps.console().MoveCursor(4, 49);
    ps.console().WriteLine(PrintedNumber(ps.bytesWritten));
    ps.tickEvent.enabled = true;
}

void DownloadNewData(ProgramState& ps) {
    // From the first download on, a serial failure reopens the port.
    ps.failures.SetReopenPort([&ps] { ReopenSerialPort(ps); });
    ShowTitle(ps);
    ps.tickEvent.enabled = false;
    ResetDownload(ps);
    ReadPortConfig(ps);
    SetStandardComBases(ps);
    CreateDownloadFile(ps);
    try {
        BuildSerialOptions(ps);
        DrawDownloadStatus(ps);
        OpenSerialPort(ps);
        if (ps.serial().IsOpen()) {
            ShowStatus(ps, kWaitingText);
        } else {
            ShowPortCondition(ps);
        }
        RunReceiveLoop(ps);
    } catch (const InterruptRequested&) {
        EndInterruptedDownload(ps);
        throw;
    }
    FinishDownload(ps);
}

}  // namespace tarvex
