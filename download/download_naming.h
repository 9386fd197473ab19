// Naming and creating the data file of a download.
#pragma once

#include <cstdint>
#include <string>

namespace tarvex {

class Download;

// Picks the first free name of the day, creates it empty and open for writing on the download
// channel, and sets newDataFileName. Once the 53 usual names of the day are taken it asks the
// user to remove some and goes on with the longer suffixes; no existing file is ever opened
// for writing.
void CreateDownloadFile(Download& dl);

}  // namespace tarvex
