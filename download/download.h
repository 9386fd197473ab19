// The download object, and receiving one download from the monitor into a new data file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "download/download_record.h"

namespace tarvex {

namespace testing {
struct DownloadProbe;
}

// The port settings and one download at a time, on the session's services. The shell holds
// one for the whole run and hands it to the port menu and to the download; what it holds is
// changed only by download/'s procedures, and read through the accessors below.
class Download {
  public:
    explicit Download(Session& session) : record_(session) {}
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;

    // Puts these settings in force, as a settings file that was read would.
    void UsePort(std::string portName, std::string baudText) {
        record_.port.portName = std::move(portName);
        record_.port.baudText = std::move(baudText);
        record_.port.settingsUnsaved = false;
    }

    const PortSettings& port() const { return record_.port; }
    // The data file being written, or the one the last download kept ("" when none).
    const std::string& newDataFileName() const { return record_.run.newDataFileName; }
    bool dataFileOpen() const { return record_.run.downloadFileOpen; }
    // Which of the day's names the data file took: 0 for none, 1 for A, 27 for AA...
    int suffixIndex() const { return record_.run.suffixIndex; }
    // The once-a-second tick runs from the port's first opening to the end of the download.
    bool ticking() const { return record_.events.tickDueMs.has_value(); }

  private:
    friend std::string DownloadNewData(Download& dl);
    friend std::size_t OnSerialData(Download& dl);
    friend void OnDownloadTick(Download& dl);
    friend void ReadPortConfig(Download& dl);
    friend void ConfigureComPort(Download& dl);
    friend void OpenSerialPort(Download& dl);
    friend void CreateDownloadFile(Download& dl);
    friend void DrawDownloadStatus(Download& dl);
    // A count past 2 GiB is set by the tests, not sent.
    friend struct testing::DownloadProbe;

    DownloadRecord record_;
};

// Receives one download into a new data file and returns its name ("" when nothing was kept).
// Returns with the title screen drawn.
std::string DownloadNewData(Download& dl);
// Moves what the port has received into receiveBuffer. Returns how many bytes the port held.
std::size_t OnSerialData(Download& dl);
// The once-a-second step: state changes on quiet time, and the status rows redrawn.
void OnDownloadTick(Download& dl);

}  // namespace tarvex
