// Rows 2 to 4 of the download screen.
#pragma once

namespace tarvex {

struct ProgramState;

void DrawDownloadStatus(ProgramState& ps);

}  // namespace tarvex
