// Rows 2 to 4 of the download screen.
#pragma once

#include <string>

namespace tarvex {

class Download;

// Rows 2 to 4: the device string, the column labels, the time of day, the state, the port, the
// speed and the file name. The length cell is drawn as bytes are written. When every name of
// the day was taken, row 6 asks the user to clear the day's files out, for the whole download.
void DrawDownloadStatus(Download& dl);

}  // namespace tarvex
