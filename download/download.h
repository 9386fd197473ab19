// Receiving one download from the monitor into a new data file.
#pragma once

#include <cstddef>
#include <string>

namespace tarvex {

struct Download;

// Receives one download into a new data file and returns its name ("" when nothing was kept).
// Returns with the title screen drawn.
std::string DownloadNewData(Download& dl);
// Moves what the port has received into receiveBuffer. Returns how many bytes the port held.
std::size_t OnSerialData(Download& dl);
// The once-a-second step: state changes on quiet time, and the status rows redrawn.
void OnDownloadTick(Download& dl);
// Appends receiveBuffer to the data file and shows the new length.
void FlushReceiveBuffer(Download& dl);

// Runs what is due: a pending reopening of the port, the bytes that arrived, the tick. Called
// between foreground steps only. Returns how many bytes the port held (0 when none came).
std::size_t ServiceDownloadEvents(Download& dl);
// Waits ms milliseconds on the monotonic clock, servicing events meanwhile; keys typed
// meanwhile are dropped, and a resize is drawn at once.
void PauseWithEvents(Download& dl, int ms);

}  // namespace tarvex
