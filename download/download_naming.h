// Naming and creating the data file of a download.
#pragma once

namespace tarvex {

struct ProgramState;

// Picks the first free name of the day, creates it empty and open for writing on the download
// channel, and sets newDataFileName.
void CreateDownloadFile(ProgramState& ps);

}  // namespace tarvex
