#include "download/download_status.h"

#include "decoding/csv_line.h"
#include "state/download_state.h"

namespace tarvex {

namespace {

// The names of a day without a suffix and with the suffixes A to AZ.
constexpr int kNamesPerDay = 53;
// Below the status rows, where nothing else is written during a download.
constexpr int kCleanUpRow = 6;

void WriteCell(Console& console, int row, int column, const std::string& text) {
    console.MoveCursor(row, column);
    console.WriteLine(text);
}

}  // namespace

void DrawDownloadStatus(Download& dl) {
    Console& console = dl.console();
    WriteCell(console, 2, 1, dl.port.portName + dl.port.serialOptions);
    WriteCell(console, 3, 1, "Time");
    WriteCell(console, 3, 11, "Status");
    WriteCell(console, 3, 22, "Port");
    WriteCell(console, 3, 28, "Baud");
    WriteCell(console, 3, 36, "File Name");
    WriteCell(console, 3, 49, "Length");
    const TimeOfDay now = dl.clock().Now();
    WriteCell(console, 4, 1, TimeText(now.hour, now.minute, now.second));
    WriteCell(console, 4, 11, dl.run.stateTexts[dl.run.downloadState % dl.run.stateTexts.size()]);
    WriteCell(console, 4, 22, dl.port.portName);
    WriteCell(console, 4, 28, dl.port.baudText);
    WriteCell(console, 4, 36, dl.run.newDataFileName);
    // Every tick draws it again: written once, it would be gone with the first status redraw.
    if (dl.run.suffixIndex >= kNamesPerDay && !dl.run.dateStamp.empty()) {
        WriteCell(console, kCleanUpRow, 1,
                  "Remove Multiple Data Files named: R" + dl.run.dateStamp + "$$.DAT");
    }
}

}  // namespace tarvex
