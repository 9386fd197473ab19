// What every file system backend promises, checked on each of them: the in-memory one that the
// logic tests run on and the system's own. A backend under test comes with a view of its folder
// from outside the interface, to plant what users leave there and to see what reached the disk.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace tarvex::testing {

class FilesUnderTest {
  public:
    virtual ~FilesUnderTest() = default;
    virtual FileSystem& Files() = 0;
    // A file or a folder put there by the user or another program.
    virtual void Make(const std::string& name, const std::string& content) = 0;
    virtual void MakeFolder(const std::string& name) = 0;
    // The bytes the file holds on the disk, not counting those the backend still gathers.
    virtual std::string Content(const std::string& name) = 0;
    // Every name in the folder, files and folders alike, sorted.
    virtual std::vector<std::string> Names() = 0;
};

struct FilesBackend {
    std::string name;
    std::function<std::unique_ptr<FilesUnderTest>()> make;
    // The disk backends hold CSV lines until Sync or Close; the in-memory one stores them at once.
    bool gathersCsvLines = true;
};

// Names the backend in a failed case's report.
inline void PrintTo(const FilesBackend& backend, std::ostream* out) {
    *out << backend.name;
}

FilesBackend MemoryBackend();
// A system's backend, working in a fresh temporary folder made the working directory.
FilesBackend DiskBackend(std::string name, std::function<std::unique_ptr<FileSystem>()> make);

// The backends of the system the tests are built for.
std::vector<FilesBackend> FilesBackends();

}  // namespace tarvex::testing
