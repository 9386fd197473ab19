// Receiving one download from the monitor into a new data file.
#pragma once

#include <string>

namespace tarvex {

struct Download;

// Receives one download into a new data file and returns its name ("" when nothing was kept).
// Returns with the title screen drawn.
std::string DownloadNewData(Download& dl);
// Moves what the port has received into receiveBuffer.
void OnSerialData(Download& dl);
// The once-a-second step: state changes on quiet time, and the status rows redrawn.
void OnDownloadTick(Download& dl);
// Appends receiveBuffer to the data file and shows the new length.
void FlushReceiveBuffer(Download& dl);

// Runs the download's events that are due: the tick, a pending reopening of the port and the
// arrival of bytes. Called between foreground steps only.
void ServiceDownloadEvents(Download& dl);
// Waits ms milliseconds on the monotonic clock, servicing events meanwhile; keys typed
// meanwhile are dropped, and a resize is drawn at once.
void PauseWithEvents(Download& dl, int ms);

}  // namespace tarvex
