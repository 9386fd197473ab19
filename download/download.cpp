#include "download/download.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "download/download_naming.h"
#include "download/download_status.h"
#include "download/port_config.h"
#include "download/serial_setup.h"
#include "platform/interrupts.h"
#include "platform/keys.h"
#include "state/screen.h"

namespace tarvex {

namespace {

constexpr Location kDownloadPoll{2301};
constexpr Location kDownloadRead{2302};
constexpr Location kDownloadWrite{2303};
constexpr Location kDownloadClose{2304};
constexpr Location kDownloadDelete{2305};
constexpr Location kDownloadSync{2306};

constexpr std::int64_t kMinimumKeptBytes = 25;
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
constexpr std::size_t kMostGatheredBytes = 1024;

constexpr const char* kWaitingText = "Waiting to Download Data.  Press 'ESC' to Abort.";
constexpr const char* kDownloadingText = "Downloading...             Press 'ESC' to Abort.";
constexpr const char* kDownloadEndText = "Download End";

// Quiet time is measured on the monotonic clock, so midnight neither ends a download nor
// starts one.
std::int32_t QuietClockSeconds(DownloadRecord& dl) {
    return static_cast<std::int32_t>(dl.clock().MonotonicMs() / 1000);
}

std::int64_t TickPeriodMs(const DownloadRecord& dl) {
    return 1000 * std::max<std::int64_t>(dl.timerSeconds, 1);
}

int MsUntilNextEvent(DownloadRecord& dl, std::int64_t capMs) {
    const std::int64_t now = dl.clock().MonotonicMs();
    std::int64_t wait = capMs;
    for (const auto& due : {dl.events.tickDueMs, dl.events.reopenDueMs}) {
        if (due) wait = std::min(wait, *due - now);
    }
    return static_cast<int>(std::max<std::int64_t>(wait, 0));
}

// A poll or a read of the port that failed: when the handler's verdict says so, the download
// opens its port again before it goes on.
bool PortSucceeded(DownloadRecord& dl, Failure failure, Location location) {
    if (failure == failure::kNone) return true;
    if (dl.session.failures.Handle(failure, location).step == Verdict::Step::ReopenPort) {
        ReopenSerialPort(dl);
    }
    return false;
}

bool PortHasBytes(DownloadRecord& dl) {
    std::size_t count = 0;
    if (!PortSucceeded(dl, dl.serial().BytesWaiting(count), kDownloadPoll)) return false;
    return count > 0;
}

const char* MessageForState(const DownloadRecord& dl) {
    if (dl.run.downloadState == ComIdle) return kWaitingText;
    if (dl.run.downloadState == ComActive) return kDownloadingText;
    return kDownloadEndText;
}

// While the port is missing the status row says why; once it is back, the usual text returns.
void ShowPortCondition(DownloadRecord& dl) {
    if (!dl.serial().IsOpen()) {
        ShowStatus(dl.session, dl.run.portTroubleText);
        dl.run.portTroubleShown = true;
    } else if (dl.run.portTroubleShown) {
        ShowStatus(dl.session, MessageForState(dl));
        dl.run.portTroubleShown = false;
    }
}

void RunDueTick(DownloadRecord& dl) {
    const std::int64_t now = dl.clock().MonotonicMs();
    std::optional<std::int64_t>& due = dl.events.tickDueMs;
    if (!due || now < *due) return;
    // Ticks missed while the foreground was busy are dropped, keeping the phase.
    while (*due <= now) *due += TickPeriodMs(dl);
    OnDownloadTick(dl);
}

void ResetDownload(DownloadRecord& dl) {
    dl.run.bytesWritten = 0;
    dl.run.lastDataTime = QuietClockSeconds(dl) - kStartQuietSeconds;
    dl.run.receiveBuffer.clear();
    dl.run.downloadState = ComIdle;
    dl.run.portTroubleShown = false;
}

// Appends receiveBuffer to the data file; the screen is left alone.
void WriteReceivedBytes(DownloadRecord& dl) {
    const std::string chunk = std::exchange(dl.run.receiveBuffer, std::string());
    dl.run.bytesWritten += static_cast<std::int64_t>(chunk.size());
    if (dl.run.downloadFileOpen) {
        Succeeded(dl.session, dl.files().Write(Channel::Download, chunk), kDownloadWrite);
    }
}

// Takes what the port has accepted into the file, however the download ends: Esc and a
// signal keep what has been received, so a user who stops just after the monitor has
// finished loses nothing. The port is read until it has been empty for kDrainQuietMs: a tty
// reports at most 4,095 bytes waiting and takes more from its driver only once they are read,
// so an empty queue right after a read does not mean that nothing more is there. A monitor
// still sending holds the end back by kDrainLongestMs at most.
// showLength is false on the way out after a signal, when the screen is not to be touched.
void KeepEverythingReceived(DownloadRecord& dl, bool showLength) {
    constexpr std::int64_t kDrainQuietMs = 100;
    constexpr std::int64_t kDrainLongestMs = 1000;
    constexpr int kDrainPollMs = 10;
    const std::int64_t start = dl.clock().MonotonicMs();
    std::int64_t lastBytes = start;
    for (std::int64_t now = start; now - lastBytes < kDrainQuietMs && now - start < kDrainLongestMs;
         now = dl.clock().MonotonicMs()) {
        if (!dl.serial().IsOpen()) break;
        if (!PortHasBytes(dl)) {
            dl.waiter().Sleep(kDrainPollMs);
            continue;
        }
        OnSerialData(dl);
        lastBytes = dl.clock().MonotonicMs();
        if (showLength) {
            FlushReceiveBuffer(dl);
        } else {
            WriteReceivedBytes(dl);
        }
    }
    if (!dl.run.receiveBuffer.empty()) WriteReceivedBytes(dl);
}

void RunReceiveLoop(DownloadRecord& dl) {
    bool bytesCame = false;
    for (;;) {
        // While bytes come, they are let gather between passes: one read, one write and one
        // redraw take in what would otherwise wake the loop a hundred times a second. A key
        // still ends the wait at once.
        if (bytesCame) {
            dl.waiter().WaitForKeys(MsUntilNextEvent(dl, kGatherMs));
        } else {
            dl.waiter().WaitForInput(MsUntilNextEvent(dl, kLongestWaitMs));
        }
        if (ReadKey(dl.session) == keys::kEsc) {
            KeepEverythingReceived(dl, true);
            return;
        }
        const std::size_t queued = ServiceDownloadEvents(dl);
        // A pass that found the queue well filled is not waited on: the line runs faster than
        // gathering was meant for (a pseudo-terminal unpaced), and the queue must not stand full.
        bytesCame = !dl.run.receiveBuffer.empty() && queued < kMostGatheredBytes;
        // Every byte goes to the file as it arrives: it exists nowhere else, and a program
        // killed outright keeps what it had written.
        if (!dl.run.receiveBuffer.empty() || dl.run.downloadState == ComOff) {
            if (dl.run.downloadState == ComOff) dl.run.downloadState = FileDone;
            FlushReceiveBuffer(dl);
        }
        if (dl.run.downloadState == FileDone) {
            KeepEverythingReceived(dl, true);
            return;
        }
    }
}

// Closes the data file, durable on the disk when it is kept; a file too short to keep is
// deleted. Returns true when it was deleted.
bool CloseDataFile(DownloadRecord& dl) {
    const bool kept = dl.run.bytesWritten >= kMinimumKeptBytes || dl.run.newDataFileName.empty();
    if (kept && dl.run.downloadFileOpen) {
        Succeeded(dl.session, dl.files().Sync(Channel::Download), kDownloadSync);
    }
    Succeeded(dl.session, dl.files().Close(Channel::Download), kDownloadClose);
    dl.run.downloadFileOpen = false;
    if (kept) return false;
    Succeeded(dl.session, dl.files().Delete(dl.run.newDataFileName), kDownloadDelete);
    return true;
}

// Ctrl+C, a closed terminal or SIGTERM end the program, but the download first ends as it
// would have: everything received is in the file and the 25-byte rule applies.
void EndInterruptedDownload(DownloadRecord& dl) {
    try {
        KeepEverythingReceived(dl, false);
    } catch (const InterruptRequested&) {
        // A second signal ends the reading at once; the first one ends the program.
        if (!dl.run.receiveBuffer.empty()) WriteReceivedBytes(dl);
    }
    if (CloseDataFile(dl)) dl.run.newDataFileName.clear();
    dl.serial().Close();
    dl.events = DownloadEvents();
}

void FinishDownload(DownloadRecord& dl) {
    if (CloseDataFile(dl)) {
        ShowStatus(dl.session, dl.run.newDataFileName + " Deleted: Too short to keep");
        dl.run.newDataFileName.clear();
    }
    dl.serial().Close();
    dl.events.reopenDueMs.reset();  // the port is closed on purpose now: no more reopening
    if (dl.run.downloadState == ComIdle) dl.run.downloadState = ComOff;
    PauseWithEvents(dl, kClosingPauseMs);
    dl.events.tickDueMs.reset();
    ShowTitle(dl.session);
    if (!dl.run.newDataFileName.empty())
        ShowStatus(dl.session, "   New Download File: " + dl.run.newDataFileName);
}

}  // namespace

std::size_t ServiceDownloadEvents(DownloadRecord& dl) {
    const bool wasOpen = dl.serial().IsOpen();
    const std::optional<std::int64_t> reopenDue = dl.events.reopenDueMs;
    const bool reopening = reopenDue && dl.clock().MonotonicMs() >= *reopenDue;
    if (reopening) ReopenSerialPort(dl);
    // Bytes waiting are taken before the tick judges the quiet time: after a stall of this
    // program (stopped, swapped out, a slow disk) the port may hold what came meanwhile, and a
    // line that kept sending is not quiet however long nobody looked at it.
    std::size_t queued = 0;
    if (dl.serial().IsOpen() && PortHasBytes(dl)) queued = OnSerialData(dl);
    RunDueTick(dl);
    if (reopening || wasOpen != dl.serial().IsOpen()) ShowPortCondition(dl);
    return queued;
}

void PauseWithEvents(DownloadRecord& dl, int ms) {
    const std::int64_t deadline = dl.clock().MonotonicMs() + ms;
    for (std::int64_t now = dl.clock().MonotonicMs(); now < deadline;
         now = dl.clock().MonotonicMs()) {
        dl.waiter().WaitForInput(std::max(
            1, MsUntilNextEvent(dl, std::min<std::int64_t>(deadline - now, kLongestWaitMs))));
        // A key typed now is meant for no screen: left waiting, an Esc that was to end the
        // download would end the menu that follows.
        DiscardTypedKeys(dl.session);
        ServiceDownloadEvents(dl);
    }
}

std::size_t OnSerialData(DownloadRecord& dl) {
    std::size_t count = 0;
    if (PortSucceeded(dl, dl.serial().BytesWaiting(count), kDownloadPoll)) {
        count = std::min(count, kReceiveQueueSize);
        std::array<std::uint8_t, kReceiveQueueSize> bytes{};
        std::size_t got = 0;
        // A device that is gone reads nothing (or fails): that is no arrival of data.
        if (PortSucceeded(dl, dl.serial().Read(bytes.data(), count, got), kDownloadRead) &&
            got > 0) {
            dl.run.receiveBuffer.append(reinterpret_cast<const char*>(bytes.data()), got);
            dl.run.lastDataTime = QuietClockSeconds(dl);
        }
    }
    return count;
}

void OnDownloadTick(DownloadRecord& dl) {
    const std::int32_t quiet = QuietClockSeconds(dl) - dl.run.lastDataTime;
    const std::uint8_t stateBefore = dl.run.downloadState;
    if (dl.run.downloadState == ComIdle && dl.downloadQuietSeconds > quiet) {
        dl.run.downloadState = ComActive;
        ShowStatus(dl.session, kDownloadingText);
    } else if (dl.run.downloadState == ComActive && dl.downloadQuietSeconds < quiet) {
        dl.run.downloadState = ComOff;
        ShowStatus(dl.session, kDownloadEndText);
    }
    DrawDownloadStatus(dl);
    // A new state is shown at once, not with the next redraw the arriving bytes bring.
    if (dl.run.downloadState != stateBefore) dl.console().Present();
}

void FlushReceiveBuffer(DownloadRecord& dl) {
    WriteReceivedBytes(dl);
    DrawDownloadLength(dl);
}

namespace {

std::string DownloadNewData(DownloadRecord& dl) {
    ShowTitle(dl.session);
    dl.events.tickDueMs.reset();
    ResetDownload(dl);
    ReadPortConfig(dl);
    SetStandardComBases(dl);
    CreateDownloadFile(dl);
    try {
        DrawDownloadStatus(dl);
        OpenSerialPort(dl);
        if (dl.serial().IsOpen()) {
            ShowStatus(dl.session, kWaitingText);
        } else {
            ShowPortCondition(dl);
        }
        RunReceiveLoop(dl);
    } catch (const InterruptRequested&) {
        EndInterruptedDownload(dl);
        throw;
    }
    FinishDownload(dl);
    return dl.run.newDataFileName;
}

}  // namespace

std::string DownloadNewData(Download& dl) {
    return DownloadNewData(dl.record_);
}

std::size_t OnSerialData(Download& dl) {
    return OnSerialData(dl.record_);
}

void OnDownloadTick(Download& dl) {
    OnDownloadTick(dl.record_);
}

}  // namespace tarvex
