// Receiving one download from the monitor into a new data file.
#pragma once

namespace tarvex {

struct ProgramState;

// Receives one download into a new data file and leaves its name in newDataFileName ("" when
// nothing was kept). Returns with the title screen drawn.
void DownloadNewData(ProgramState& ps);
// Moves what the port has received into receiveBuffer.
void OnSerialData(ProgramState& ps);
// The once-a-second step: state changes on quiet time, and the status rows redrawn.
void OnDownloadTick(ProgramState& ps);
// Appends receiveBuffer to the data file and shows the new length.
void FlushReceiveBuffer(ProgramState& ps);

// Runs the download's events that are due: the tick, a pending reopening of the port and the
// arrival of bytes. Called between foreground steps only.
void ServiceDownloadEvents(ProgramState& ps);
// Waits ms milliseconds on the monotonic clock, servicing events meanwhile; keys typed
// meanwhile are dropped, and a resize is drawn at once.
void PauseWithEvents(ProgramState& ps, int ms);

}  // namespace tarvex
