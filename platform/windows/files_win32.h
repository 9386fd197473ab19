// The working directory's files through the Win32 API.
//
// Files are opened by handle, so nothing passes through the C library's text mode (which turns
// LF into CR LF and stops reading at 0x1A): every byte is written and read unchanged.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/channel_buffers.h"
#include "platform/files.h"

namespace tarvex {

class Win32FileSystem final : public FileSystem {
  public:
    Win32FileSystem() = default;
    ~Win32FileSystem() override;
    Win32FileSystem(const Win32FileSystem&) = delete;
    Win32FileSystem& operator=(const Win32FileSystem&) = delete;

    // Only a file on a disk is opened: a device name (NUL, COM1, CON) or a pipe is refused.
    [[nodiscard]] Failure OpenForReading(Channel channel, const std::string& name) override;
    [[nodiscard]] Failure ProbeName(const std::string& name) override;
    [[nodiscard]] Failure Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                               std::size_t& got) override;
    [[nodiscard]] Failure ReadAt(Channel channel, std::uint64_t offset, std::uint8_t* buffer,
                                 std::size_t count, std::size_t& got) override;
    // CREATE_NEW: the system itself refuses a name that exists, so no file is ever overwritten.
    // A device name (NUL, AUX.DAT) is refused as kReservedName.
    [[nodiscard]] Failure CreateNew(Channel channel, const std::string& name) override;
    [[nodiscard]] Failure Write(Channel channel, const std::uint8_t* bytes,
                                std::size_t count) override;
    [[nodiscard]] Failure WritePosition(Channel channel, std::int64_t& position) override;
    [[nodiscard]] Failure MoveWritePosition(Channel channel, std::int64_t position) override;
    // FlushFileBuffers writes the file's data and its folder entry: NTFS keeps the folder in
    // the same journal, and Windows has no separate sync of a folder for ordinary programs.
    [[nodiscard]] Failure Sync(Channel channel) override;
    [[nodiscard]] Failure Close(Channel channel) override;
    [[nodiscard]] Failure Delete(const std::string& name) override;
    // Writes a freshly created temporary file beside the name (a random name, never an existing
    // one), flushes it to the disk and moves it over the name in one step. Both are named in
    // the long form: the temporary name is longer than the name, and in a folder whose path is
    // near the limit it alone would pass it.
    [[nodiscard]] Failure ReplaceWhole(const std::string& name,
                                       const std::string& content) override;
    // Ordinary and read-only files only: folders, hidden and system files are left out.
    [[nodiscard]] Failure ListDataFiles(std::vector<std::string>& names) override;
    [[nodiscard]] Failure ListNames(std::vector<std::string>& names) override;
    std::string FolderName() override;
    void CloseAll() override;

    using FileSystem::Write;

  private:
    // `keep` is given each name as UTF-8 and whether it is a file the chooser may list.
    Failure ListFolder(std::vector<std::string>& names,
                       const std::function<bool(const std::string&, bool listedFile)>& keep);
    struct OpenFile {
        void* handle = nullptr;  // a HANDLE; nullptr while the channel is closed
        bool writable = false;
        std::uint64_t readPosition = 0;  // where Read goes on, apart from any ReadAt
        ChannelBuffers buffers;
    };
    OpenFile& File(Channel channel) { return files_[static_cast<int>(channel)]; }
    [[nodiscard]] static Failure FlushPending(OpenFile& file);

    // One entry per channel and nothing shared between them: workers writing CSV files on
    // channels of their own at the same time need no lock.
    std::array<OpenFile, kChannelSlots> files_{};
};

namespace win32 {
// Whether the last name of a path is one that Windows keeps for a device in every folder (CON,
// PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9 in any case and with anything after a dot, such as
// AUX.DAT; CONIN$ and CONOUT$): opening it opens the device, and no file can have it.
bool IsReservedDeviceName(const std::string& path);
// The path whole, in the form no limit of 259 characters applies to (\\?\C:\..., \\?\UNC\...);
// a device path, or one the system cannot make whole, as it is.
std::wstring LongPathForm(const std::wstring& path);
}  // namespace win32

}  // namespace tarvex
