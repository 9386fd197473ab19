// Receiving one download from the monitor into a new data file.
#pragma once

namespace tarvex {

struct ProgramState;

void DownloadNewData(ProgramState& ps);
void OnSerialData(ProgramState& ps);
void OnDownloadTick(ProgramState& ps);
void FlushReceiveBuffer(ProgramState& ps);

}  // namespace tarvex
