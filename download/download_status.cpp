#include "download/download_status.h"

#include <array>
#include <string_view>

#include "decoding/csv_line.h"
#include "download/download.h"
#include "download/serial_setup.h"

namespace tarvex {

namespace {

// The names of a day without a suffix and with the suffixes A to AZ.
constexpr int kNamesPerDay = 53;
// Below the status rows, where nothing else is written during a download.
constexpr int kCleanUpRow = 6;

// The columns of rows 3 and 4: each label above its value.
constexpr int kLabelRow = 3;
constexpr int kValueRow = 4;
constexpr int kTimeColumn = 1;
constexpr int kStateColumn = 11;
constexpr int kPortColumn = 22;
constexpr int kBaudColumn = 28;
constexpr int kFileColumn = 36;
constexpr int kLengthColumn = 49;

// Each as wide as the longest, so that it covers the one it replaces.
constexpr std::array<std::string_view, 4> kStateTexts = {"Com Idle   ", "Com Active ",
                                                         "Com Off    ", "File Done  "};

void WriteCell(Console& console, int row, int column, const std::string& text) {
    console.MoveCursor(row, column);
    console.WriteLine(text);
}

}  // namespace

void DrawDownloadStatus(DownloadRecord& dl) {
    Console& console = dl.console();
    WriteCell(console, 2, 1, dl.port.portName + BuildSerialOptions(dl.port));
    WriteCell(console, kLabelRow, kTimeColumn, "Time");
    WriteCell(console, kLabelRow, kStateColumn, "Status");
    WriteCell(console, kLabelRow, kPortColumn, "Port");
    WriteCell(console, kLabelRow, kBaudColumn, "Baud");
    WriteCell(console, kLabelRow, kFileColumn, "File Name");
    WriteCell(console, kLabelRow, kLengthColumn, "Length");
    const TimeOfDay now = dl.clock().Now();
    WriteCell(console, kValueRow, kTimeColumn, TimeText(now.hour, now.minute, now.second));
    WriteCell(console, kValueRow, kStateColumn,
              std::string(kStateTexts[dl.run.downloadState % kStateTexts.size()]));
    WriteCell(console, kValueRow, kPortColumn, dl.port.portName);
    WriteCell(console, kValueRow, kBaudColumn, dl.port.baudText);
    WriteCell(console, kValueRow, kFileColumn, dl.run.newDataFileName);
    // Every tick draws it again: written once, it would be gone with the first status redraw.
    if (dl.run.suffixIndex >= kNamesPerDay && !dl.run.dateStamp.empty()) {
        WriteCell(console, kCleanUpRow, 1,
                  "Remove Multiple Data Files named: R" + dl.run.dateStamp + "$$.DAT");
    }
}

void DrawDownloadStatus(Download& dl) {
    DrawDownloadStatus(dl.record_);
}

void DrawDownloadLength(DownloadRecord& dl) {
    WriteCell(dl.console(), kValueRow, kLengthColumn, PrintedNumber(dl.run.bytesWritten));
}

}  // namespace tarvex
