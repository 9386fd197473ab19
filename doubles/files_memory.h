// An in-memory working directory for tests, with failures that a test can inject.
#pragma once

#include <array>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/files.h"

namespace tarvex {

class MemoryFileSystem final : public FileSystem {
  public:
    std::map<std::string, std::string> files;  // name -> content, in byte order of names
    std::vector<std::string> listingOrder;     // when not empty, the directory search order

    // Every write fails with this code once this many more bytes have been written (the room
    // left on the disk: deleting a file gives back what was written to it).
    std::optional<std::size_t> writeBudget;
    Failure writeFailure = failure::kDiskFull;
    // Names whose creation fails with the given code (a read-only folder, say).
    std::map<std::string, Failure> createFailures;
    // name -> its content when it was last synced to disk.
    std::map<std::string, std::string> synced;
    // When set, every create fails with this code.
    Failure everyCreateFails = failure::kNone;
    // Names that exist but cannot be opened for reading, with the failure of the open: a folder
    // or a FIFO (kBadFileName), a file the user may not read (kWriteProtected).
    std::map<std::string, Failure> unopenable;
    // Folders: names that are taken, open as no file, and are neither replaced nor deleted as
    // files are. A file is made in a folder ("FLIGHTS/F00001.CSV") only when the folder is
    // here or holds a file already, as the disk refuses a path through a missing folder.
    std::set<std::string> folders;
    // name -> the offset of a bad spot: a read that takes in the byte there fails with
    // kMediaError and gives nothing, as a damaged disk does.
    std::map<std::string, std::size_t> badSpots;
    // When set, a write to the file of this name throws std::bad_alloc, as a program out of
    // memory meets it on the way to the disk.
    std::string outOfMemoryOn;
    // When set, the directory search fails with this code (a folder that cannot be listed).
    Failure listFailure = failure::kNone;
    // When set, called with the name before each create, under the file system's lock: what it
    // puts in files is there for the create, as a file another program makes just then.
    std::function<void(const std::string& name)> beforeCreate;
    std::string folderName = "/data";

    [[nodiscard]] Failure OpenForReading(Channel channel, const std::string& name) override;
    [[nodiscard]] Failure ProbeName(const std::string& name) override;
    [[nodiscard]] Failure Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                               std::size_t& got) override;
    [[nodiscard]] Failure ReadAt(Channel channel, std::uint64_t offset, std::uint8_t* buffer,
                                 std::size_t count, std::size_t& got) override;
    [[nodiscard]] Failure CreateNew(Channel channel, const std::string& name) override;
    [[nodiscard]] Failure Write(Channel channel, const std::uint8_t* bytes,
                                std::size_t count) override;
    [[nodiscard]] Failure WritePosition(Channel channel, std::int64_t& position) override;
    [[nodiscard]] Failure MoveWritePosition(Channel channel, std::int64_t position) override;
    [[nodiscard]] Failure Sync(Channel channel) override;
    [[nodiscard]] Failure Close(Channel channel) override;
    [[nodiscard]] Failure Delete(const std::string& name) override;
    [[nodiscard]] Failure ReplaceWhole(const std::string& name,
                                       const std::string& content) override;
    [[nodiscard]] Failure ListDataFiles(std::vector<std::string>& names) override;
    [[nodiscard]] Failure ListNames(std::vector<std::string>& names) override;
    std::string FolderName() override { return folderName; }
    void CloseAll() override;

    bool IsOpen(Channel channel) {
        const std::lock_guard<std::recursive_mutex> hold(lock_);
        return open_[static_cast<int>(channel)].has_value();
    }
    using FileSystem::Write;

  private:
    struct OpenFile {
        std::string name;
        std::size_t position = 0;
        bool writable = false;
        // Its content once the name was deleted or replaced while the file was open.
        std::optional<std::string> detached;
    };
    bool IsTaken(const std::string& name) const;
    bool FolderExists(const std::string& folder) const;
    // kBadFileName, kPathNotFound (its folder does not exist) or kNone for a name to create.
    [[nodiscard]] Failure CheckNewName(const std::string& name) const;
    const std::string* ContentOf(const OpenFile& file) const;
    [[nodiscard]] Failure CopyOut(const OpenFile& file, std::size_t offset, std::uint8_t* buffer,
                                  std::size_t count, std::size_t& got) const;
    void DetachOpenFiles(const std::string& name);

    std::array<std::optional<OpenFile>, kChannelSlots> open_{};
    // Flights converted side by side write from several threads at once.
    std::recursive_mutex lock_;
    std::map<std::string, std::size_t> budgetUsed_;
};

}  // namespace tarvex
