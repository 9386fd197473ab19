// Inside the download: the port settings, the run state of a download and its events, and the
// procedures of download/ that work on them across its files. A Download (download/download.h)
// keeps its record private: only download/'s procedures reach it.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial_ports.h"
#include "state/session.h"

namespace tarvex {

// Where the device a COM number stands for came from.
enum class DeviceOrigin : std::uint8_t {
    None,         // ports were found, but none takes this number
    Environment,  // TARVEX_COMn
    Found,        // a port found on the machine
    Default,      // nothing was found: the system's own device for the number
};

enum DownloadStates : std::uint8_t { ComIdle = 0, ComActive = 1, ComOff = 2, FileDone = 3 };

// The ports the settings may name; a port's number is its place here, from 1.
inline constexpr std::array<std::string_view, 4> kPortNames{"COM1:", "COM2:", "COM3:", "COM4:"};

// The port settings, in one value: what the configuration file and the port menu set, and
// what the download opens from them.
struct PortSettings {
    std::string portName;
    std::string baudText;
    std::string devicePath;  // the device the configured port stands for
    // The settings chosen in the menu could not be saved: they stay in force for the rest of
    // the run, over what the configuration file still says.
    bool settingsUnsaved = false;

    // The number of the port portName names (1 to 4), or 0 for a name that is none of them.
    std::uint8_t portNumber() const {
        const auto* found = std::find(kPortNames.begin(), kPortNames.end(), portName);
        return found == kPortNames.end()
                   ? 0
                   : static_cast<std::uint8_t>(found - kPortNames.begin() + 1);
    }
};

// The run state of one download.
struct DownloadState {
    DeviceOrigin deviceOrigin = DeviceOrigin::None;
    std::string deviceLabel;  // the found port's product name or device, for status texts
    std::vector<FoundSerialPort> foundPorts;  // as found for the last binding of the port
    std::string portTroubleText;              // why the port is not open, for the status row

    std::uint8_t downloadState = ComIdle;
    std::string receiveBuffer;
    // A download may pass 2 GiB: a narrower count would turn negative and the file would be
    // deleted as too short.
    std::int64_t bytesWritten = 0;
    // Quiet time is kept on the monotonic clock, in whole seconds, so midnight does not matter.
    std::int32_t lastDataTime = 0;
    bool downloadFileOpen = false;
    // The port is missing and the status row says why; the usual text returns when it is back.
    bool portTroubleShown = false;

    std::string dateStamp;
    int suffixIndex = 0;
    std::string dataFileSuffix;
    std::string newDataFileName;  // the data file being written ("" when none)
};

// When the download's timed events are due next, on the monotonic clock; none while nothing is
// due. Bytes that arrive are taken whenever the port is open.
struct DownloadEvents {
    // The once-a-second tick, from the port's first opening to the end of the download.
    std::optional<std::int64_t> tickDueMs;
    // When the port could not be opened or was lost: the next reopening.
    std::optional<std::int64_t> reopenDueMs;
};

struct DownloadRecord {
    // NOLINTBEGIN(readability-identifier-naming)
    static constexpr std::int64_t timerSeconds = 1;
    // Quiet for longer than this, an active download has ended; bytes within it start one.
    static constexpr std::int32_t downloadQuietSeconds = 4;
    // NOLINTEND(readability-identifier-naming)

    explicit DownloadRecord(Session& services) : session(services) {}

    Session& session;
    PortSettings port;
    DownloadState run;
    DownloadEvents events;

    Console& console() { return session.console(); }
    FileSystem& files() { return session.files(); }
    Clock& clock() { return session.clock(); }
    SerialPort& serial() { return session.serial(); }
    Waiter& waiter() { return session.waiter(); }
};

// The procedures one file of download/ hands to another. Those the shell and the tests call
// are also offered on a Download, in download/'s other headers, where they are described.
void ReadPortConfig(DownloadRecord& dl);
void OpenSerialPort(DownloadRecord& dl);
void CreateDownloadFile(DownloadRecord& dl);
void DrawDownloadStatus(DownloadRecord& dl);
std::size_t OnSerialData(DownloadRecord& dl);
void OnDownloadTick(DownloadRecord& dl);
// Finds the machine's serial ports and binds portNumber to its device (BindPort): sets
// foundPorts, devicePath, deviceOrigin and deviceLabel.
void SetStandardComBases(DownloadRecord& dl);
// Closes and opens the port again. When the open fails, the next attempt is made no sooner
// than a second later.
void ReopenSerialPort(DownloadRecord& dl);
// The length cell of row 4: the bytes written to the data file so far.
void DrawDownloadLength(DownloadRecord& dl);
// Waits ms milliseconds on the monotonic clock, servicing events meanwhile; keys typed
// meanwhile are dropped, and a resize is drawn at once.
void PauseWithEvents(DownloadRecord& dl, int ms);
// Appends receiveBuffer to the data file and shows the new length.
void FlushReceiveBuffer(DownloadRecord& dl);
// Runs what is due: a pending reopening of the port, the bytes that arrived, the tick. Called
// between foreground steps only. Returns how many bytes the port held (0 when none came).
std::size_t ServiceDownloadEvents(DownloadRecord& dl);

}  // namespace tarvex
