// The working directory's files through POSIX calls.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "platform/channel_buffers.h"
#include "platform/files.h"

namespace tarvex {

// Every system call the file layer makes, so that a test can make any of them fail with a
// chosen errno (a full disk, an input/output error, a refused rename, a short write) without
// root and without a real fault. Each call sets errno and returns what the real one would.
// The default is the real calls.
struct PosixCalls {
    std::function<int(const char*, int, mode_t)> open =
        [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); };
    std::function<ssize_t(int, void*, std::size_t)> read = ::read;
    std::function<ssize_t(int, void*, std::size_t, off_t)> pread = ::pread;
    std::function<ssize_t(int, const void*, std::size_t)> write = ::write;
    std::function<int(int)> fsync = ::fsync;
    std::function<int(int)> close = ::close;
    std::function<off_t(int, off_t, int)> lseek = ::lseek;
    std::function<int(int, struct stat*)> fstat = ::fstat;
    std::function<int(const char*, struct stat*)> stat = [](const char* path, struct stat* st) {
        return ::stat(path, st);
    };
    std::function<int(const char*, struct stat*)> lstat = [](const char* path, struct stat* st) {
        return ::lstat(path, st);
    };
    std::function<int(const char*, const char*)> rename = ::rename;
    std::function<int(const char*)> unlink = ::unlink;
    std::function<DIR*(const char*)> opendir = ::opendir;
    std::function<dirent*(DIR*)> readdir = ::readdir;
    std::function<int(DIR*)> closedir = ::closedir;
};

class PosixFileSystem final : public FileSystem {
  public:
    PosixFileSystem() = default;
    explicit PosixFileSystem(PosixCalls calls) : calls_(std::move(calls)) {}
    ~PosixFileSystem() override;
    PosixFileSystem(const PosixFileSystem&) = delete;
    PosixFileSystem& operator=(const PosixFileSystem&) = delete;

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
    std::string FolderName() override;
    void CloseAll() override;

    using FileSystem::Write;

  private:
    Failure ListFolder(std::vector<std::string>& names,
                       const std::function<bool(const char*)>& keep);
    // A cache line each: workers writing on neighbouring channels at once would otherwise take
    // the line that holds both channels' buffers from each other on every write.
    struct alignas(64) OpenFile {
        int fd = -1;
        bool created = false;  // by CreateNew: its folder entry is new too
        bool writable = false;
        ChannelBuffers buffers;
    };
    OpenFile& File(Channel channel) { return files_[static_cast<int>(channel)]; }
    [[nodiscard]] Failure FlushPending(OpenFile& file);
    [[nodiscard]] Failure WriteAll(int fd, const std::uint8_t* bytes, std::size_t count);
    [[nodiscard]] Failure ReadSome(int fd, std::uint8_t* buffer, std::size_t count,
                                   std::size_t& got);
    [[nodiscard]] Failure CreateTemporaryBeside(const std::string& name, std::string& temporary,
                                                int& fd);
    [[nodiscard]] Failure SyncFolder();

    PosixCalls calls_;
    std::array<OpenFile, kChannelSlots> files_{};
};

}  // namespace tarvex
