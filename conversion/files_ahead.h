// Small data files converted side by side, each on a worker ahead of its turn, for a run over
// many: creating, writing and closing their CSV files is most of such a run, and one thread
// doing it for every file waits on the disk for each. The turn still decides every name and
// shows every row, in file order: a file's names are reserved before any later file's, and the
// rows its run showed are shown in its turn.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/decompress_driver.h"
#include "conversion/output_naming.h"
#include "platform/clock.h"
#include "platform/files.h"

namespace tarvex {

// Reads the data file's header lines and its flights' headers and reserves in book the names
// its flights get, in flight order. None (and nothing reserved) when the file is to be converted
// in its turn instead: its flights hold belowBytes or more, or anything is unusual (it cannot be
// read, it is no data file, a flight number has no free name), which its turn reports. files:
// a file layer of the caller's own, whose data channel this uses.
std::optional<std::vector<std::string>> ReserveFileAhead(FileSystem& files, const std::string& path,
                                                         NameBook& book, std::uint64_t belowBytes);

// What the run over a file ahead of its turn showed and made. Only a run that met nothing
// unusual stands for the file's turn: no failure of any file operation, and every reserved name
// created; otherwise its files are removed and the file is converted in its turn.
struct FileAhead {
    struct Row {
        std::string text;
        RunProgress where;  // where the run was as it showed the row
    };
    std::vector<Row> rows;
    DecompressResult result;
    std::vector<std::string> made;  // the CSV files it created
    bool usable = false;
};

// On a worker: the run the file's turn would make (rows shown when showRows), on the names
// reserved for it. files: a file layer of its own (the data channel is the run's).
FileAhead ConvertFileAhead(FileSystem& files, Clock& clock, const std::string& path,
                           const std::vector<std::string>& reserved, bool showRows);

// A run ahead that is not to stand for its file: its files go and its names are free again.
// Returns the first failure to remove one.
[[nodiscard]] Failure DropFileAhead(FileSystem& files, const FileAhead& ahead,
                                    const std::vector<std::string>& reserved, NameBook& book);

}  // namespace tarvex
