// Naming and creating the data file of a download.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

struct ProgramState;

// The suffix of the n-th name of a day: "" for 0, then A..Z, AA..AZ (the 53 names of the
// day), and past those BA..ZZ, AAA.. and so on, so that a download always finds a free name.
std::string DataFileSuffix(int suffixIndex);

// Picks the first free name of the day, creates it empty and open for writing on the download
// channel, and sets newDataFileName. Once the 53 usual names of the day are taken it asks the
// user to remove some and goes on with the longer suffixes; no existing file is ever opened
// for writing.
void CreateDownloadFile(ProgramState& ps);

}  // namespace tarvex
