// Waiting for files to appear or change in one folder, as the system tells of them, so that a
// program can sleep until a download lands instead of looking again and again.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarvex {

struct FolderEvent {
    std::string name;  // the file's name within the folder
    // Closed after writing, or moved or renamed into the folder: its writer is done with it.
    // Otherwise it was created or written to, and may still be being written.
    bool finished = false;
};

struct FolderChanges {
    std::vector<FolderEvent> files;
    bool folderGone = false;  // the folder was removed or moved away: nothing more will come
};

class FolderWatch {
  public:
    virtual ~FolderWatch() = default;
    // Waits up to timeoutMs for changes; returns early when a stop request may be pending, with
    // nothing or with what changed meanwhile.
    virtual FolderChanges Wait(int timeoutMs) = 0;
    // Whether the system tells when a writer closes a file; where it does not, a file counts
    // as finished once it has been left unchanged and no writer holds it open.
    virtual bool TellsOfClosing() const = 0;
    // Whether a writer holds the file open (answered where TellsOfClosing is false).
    virtual bool HeldByWriter(const std::string& name) = 0;
};

// Starts watching folder; null, with the system's reason in failure, when it cannot be watched.
std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, std::string& failure);

}  // namespace tarvex
