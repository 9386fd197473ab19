// Naming and creating the CSV file of a flight.
#pragma once

namespace tarvex {

struct ProgramState;

// Picks the first free name for the current flight's number, creates it on the CSV channel
// and sets csvFileName, csvSuffix and csvFileOpen. When all 53 names are taken it writes the
// two message lines and leaves csvFileOpen false: existing files are never written to.
void MakeCsvFileName(ProgramState& ps);

}  // namespace tarvex
