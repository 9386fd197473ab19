// The working directory's files through POSIX calls.
#pragma once

#include <array>
#include <vector>

#include "platform/files.h"

namespace tarvex {

// Keeps one descriptor per channel, opened by OpenForReading or CreateNew and released by Close,
// which first writes out what is still gathered. CSV bytes wait in a buffer that moving the
// position, syncing or closing empties; other channels write straight through.
class PosixFileSystem final : public FileSystem {
  public:
    PosixFileSystem() = default;
    ~PosixFileSystem() override;

    std::uint16_t OpenForReading(Channel channel, const std::string& name) override;
    std::uint16_t Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                       std::size_t& got) override;
    std::uint16_t CreateNew(Channel channel, const std::string& name) override;
    std::uint16_t Write(Channel channel, const std::uint8_t* bytes, std::size_t count) override;
    std::uint16_t WritePosition(Channel channel, std::int64_t& position) override;
    std::uint16_t MoveWritePosition(Channel channel, std::int64_t position) override;
    std::uint16_t SyncToDisk(Channel channel) override;
    std::uint16_t Close(Channel channel) override;
    std::uint16_t Delete(const std::string& name) override;
    std::uint16_t ReplaceWhole(const std::string& name, const std::string& content) override;
    std::uint16_t ListDataFiles(std::vector<std::string>& names) override;
    void CloseAll() override;

    using FileSystem::Write;

  private:
    // CSV lines are gathered so that a line does not cost a system call.
    struct OpenFile {
        int fd = -1;
        // Bytes Write has accepted but the descriptor has not received; WritePosition adds their
        // count, so offset 65536 with 100 waiting reports 65636.
        std::vector<std::uint8_t> pending;
    };
    OpenFile& File(Channel channel) { return files_[static_cast<int>(channel)]; }
    // Empties the buffer even when the write fails, so a failed block is not tried again.
    std::uint16_t FlushPending(OpenFile& file);

    std::array<OpenFile, 6> files_{};
};

}  // namespace tarvex
