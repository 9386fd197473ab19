#include "platform/windows/files_win32.h"

#include <windows.h>

#include <algorithm>

#include "platform/failure_codes.h"
#include "platform/windows/win32_errors.h"
#include "platform/windows/win32_text.h"

namespace tarvex {

namespace {

// WriteFile takes at most a DWORD of bytes; writes are cut into pieces well below that.
constexpr std::size_t kLargestWrite = std::size_t{1} << 30;

[[nodiscard]] Failure LastFailure() {
    return failure::FromWindowsError(::GetLastError());
}

Failure WriteAll(HANDLE handle, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        DWORD written = 0;
        DWORD piece = static_cast<DWORD>(std::min(count, kLargestWrite));
        if (!::WriteFile(handle, bytes, piece, &written, nullptr)) return LastFailure();
        // A write that takes nothing without an error code means the drive has no room left.
        if (written == 0) return failure::kDiskFull;
        bytes += written;
        count -= written;
    }
    return failure::kNone;
}

bool IsFolder(const std::wstring& name) {
    DWORD attributes = ::GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What the directory search of the original system found: ordinary and read-only files.
bool IsListedFile(const WIN32_FIND_DATAW& entry) {
    constexpr DWORD kLeftOut =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    return (entry.dwFileAttributes & kLeftOut) == 0 && entry.cFileName[0] != L'.';
}

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The last name of a path, without a drive before it (C:NUL).
std::string LastName(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    if (separator == std::string::npos && name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    return name;
}

bool IsDeviceNumber(std::string_view digit) {
    // The superscript digits one, two and three count as digits here too.
    return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace

namespace win32 {

bool IsReservedDeviceName(const std::string& path) {
    std::string base = LastName(path);
    if (const std::size_t dot = base.find('.'); dot != std::string::npos) base.resize(dot);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (char& c : base) c = AsciiUpper(c);
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$") {
        return true;
    }
    const std::string_view kind = std::string_view(base).substr(0, 3);
    return base.size() > 3 && (kind == "COM" || kind == "LPT") &&
           IsDeviceNumber(std::string_view(base).substr(3));
}

std::wstring LongPathForm(const std::wstring& path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return path;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return path;
    full.resize(length);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

}  // namespace win32

Win32FileSystem::~Win32FileSystem() {
    CloseAll();
}

Failure Win32FileSystem::OpenForReading(Channel channel, const std::string& name) {
    OpenFile& file = File(channel);
    if (file.handle != nullptr) {
        IgnoreFailure(Close(channel), "a channel is opened again only after its file is done with");
    }
    std::wstring wide;
    if (!win32::ToWide(name, wide) || wide.empty()) return failure::kBadFileName;
    // Sharing everything lets a file be read while another program (a spreadsheet) has it open.
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        // Opening a folder as a file is refused as "access denied": it is a name, not a disk,
        // that is wrong.
        if (error == ERROR_ACCESS_DENIED && IsFolder(wide)) return failure::kBadFileName;
        return failure::FromWindowsError(error);
    }
    // Device names (NUL, CON, COM1) open in every folder, and a read from them could wait for
    // ever or take a port: only a file on a disk is a data file.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return failure::kBadFileName;
    }
    file = OpenFile{};
    file.handle = handle;
    return failure::kNone;
}

Failure Win32FileSystem::ProbeName(const std::string& name) {
    std::wstring wide;
    if (!win32::ToWide(name, wide) || wide.empty()) return failure::kBadFileName;
    // The attributes of the name itself: a link is not followed, so one that leads nowhere
    // still takes its name.
    if (::GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES) return LastFailure();
    return failure::kNone;
}

namespace {

// Reads at most count bytes at offset, or at the file pointer when offset is null. A read at an
// offset leaves the file pointer where that read ended, so a file read that way keeps its own
// position instead.
Failure ReadSome(HANDLE handle, const std::uint64_t* offset, std::uint8_t* buffer,
                 std::size_t count, std::size_t& got) {
    DWORD n = 0;
    got = 0;
    DWORD piece = static_cast<DWORD>(std::min(count, kLargestWrite));
    OVERLAPPED at{};
    if (offset != nullptr) {
        at.Offset = static_cast<DWORD>(*offset & 0xFFFFFFFFU);
        at.OffsetHigh = static_cast<DWORD>(*offset >> 32U);
    }
    if (!::ReadFile(handle, buffer, piece, &n, offset != nullptr ? &at : nullptr)) {
        return ::GetLastError() == ERROR_HANDLE_EOF ? failure::kNone : LastFailure();
    }
    got = n;
    return failure::kNone;
}

}  // namespace

Failure Win32FileSystem::Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                              std::size_t& got) {
    got = 0;
    OpenFile& file = File(channel);
    if (file.handle == nullptr) return failure::kBadFileName;
    return file.buffers.Read(
        buffer, count, got, [&](std::uint8_t* to, std::size_t n, std::size_t& read) {
            if (file.writable) return ReadSome(file.handle, nullptr, to, n, read);
            const Failure code = ReadSome(file.handle, &file.readPosition, to, n, read);
            file.readPosition += read;
            return code;
        });
}

Failure Win32FileSystem::ReadAt(Channel channel, std::uint64_t offset, std::uint8_t* buffer,
                                std::size_t count, std::size_t& got) {
    got = 0;
    const OpenFile& file = File(channel);
    if (file.handle == nullptr || file.writable) return failure::kBadFileName;
    while (got < count) {
        const std::uint64_t at = offset + got;
        std::size_t n = 0;
        if (Failure code = ReadSome(file.handle, &at, buffer + got, count - got, n);
            code != failure::kNone) {
            return code;
        }
        if (n == 0) break;
        got += n;
    }
    return failure::kNone;
}

Failure Win32FileSystem::CreateNew(Channel channel, const std::string& name) {
    OpenFile& file = File(channel);
    if (file.handle != nullptr) {
        IgnoreFailure(Close(channel), "a channel is opened again only after its file is done with");
    }
    std::wstring wide;
    if (!win32::ToWide(name, wide) || wide.empty()) return failure::kBadFileName;
    // Before the system is asked: it opens the device for some of these names and says that
    // others exist, whatever the folder holds.
    if (win32::IsReservedDeviceName(name)) return failure::kReservedName;
    HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        // A folder of that name: the name is taken all the same.
        if (error == ERROR_ACCESS_DENIED && IsFolder(wide)) return failure::kFileExists;
        return failure::FromWindowsError(error);
    }
    // Another path to a device (\\.\ names): nothing was made on a disk.
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        ::CloseHandle(handle);
        return failure::kBadFileName;
    }
    file = OpenFile{};
    file.handle = handle;
    file.writable = true;
    return failure::kNone;
}

Failure Win32FileSystem::FlushPending(OpenFile& file) {
    return file.buffers.Flush([&](const std::uint8_t* bytes, std::size_t count) {
        return WriteAll(file.handle, bytes, count);
    });
}

Failure Win32FileSystem::Write(Channel channel, const std::uint8_t* bytes, std::size_t count) {
    OpenFile& file = File(channel);
    if (file.handle == nullptr) return failure::kBadFileName;
    // A download's bytes exist nowhere else: they reach the file at once. CSV files can be made
    // again from their data file, so their lines are gathered.
    if (!IsCsvChannel(channel)) return WriteAll(file.handle, bytes, count);
    return file.buffers.Gather(bytes, count, [&](const std::uint8_t* data, std::size_t size) {
        return WriteAll(file.handle, data, size);
    });
}

Failure Win32FileSystem::WritePosition(Channel channel, std::int64_t& position) {
    OpenFile& file = File(channel);
    if (file.handle == nullptr) return failure::kBadFileName;
    LARGE_INTEGER at{};
    if (!::SetFilePointerEx(file.handle, LARGE_INTEGER{}, &at, FILE_CURRENT)) return LastFailure();
    position = static_cast<std::int64_t>(at.QuadPart) +
               static_cast<std::int64_t>(file.buffers.PendingBytes());
    return failure::kNone;
}

Failure Win32FileSystem::MoveWritePosition(Channel channel, std::int64_t position) {
    OpenFile& file = File(channel);
    if (file.handle == nullptr) return failure::kBadFileName;
    if (Failure code = FlushPending(file); code != failure::kNone) return code;
    file.buffers.DropReadAhead();
    LARGE_INTEGER to{};
    to.QuadPart = position;
    if (!::SetFilePointerEx(file.handle, to, nullptr, FILE_BEGIN)) return LastFailure();
    return failure::kNone;
}

Failure Win32FileSystem::Sync(Channel channel) {
    OpenFile& file = File(channel);
    if (file.handle == nullptr) return failure::kBadFileName;
    if (Failure code = FlushPending(file); code != failure::kNone) return code;
    if (!::FlushFileBuffers(file.handle)) return LastFailure();
    return failure::kNone;
}

Failure Win32FileSystem::Close(Channel channel) {
    OpenFile& file = File(channel);
    if (file.handle == nullptr) return failure::kNone;
    Failure code = FlushPending(file);
    // The handle is gone whatever CloseHandle says, so it is never closed twice.
    if (!::CloseHandle(file.handle) && code == failure::kNone) code = LastFailure();
    file = OpenFile{};
    return code;
}

Failure Win32FileSystem::Delete(const std::string& name) {
    std::wstring wide;
    if (!win32::ToWide(name, wide) || wide.empty()) return failure::kBadFileName;
    if (!::DeleteFileW(wide.c_str())) return LastFailure();
    return failure::kNone;
}

namespace {

// CREATE_NEW never opens an existing name, nor goes through a link planted under it.
Failure CreateTemporaryBeside(const std::string& name, std::wstring& temporary, HANDLE& handle) {
    return tarvex::CreateTemporaryBeside(name, [&](const std::string& candidate) {
        if (!win32::ToWide(candidate, temporary)) return failure::kBadFileName;
        temporary = win32::LongPathForm(temporary);
        handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        return handle == INVALID_HANDLE_VALUE ? LastFailure() : failure::kNone;
    });
}

// Why a file could not be replaced. A file that another program holds without sharing is
// refused as "access denied", as a read-only one is; an open that asks for nothing but its
// removal tells the two apart.
Failure ReplaceFailure(const std::wstring& target) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_ACCESS_DENIED) return failure::FromWindowsError(error);
    HANDLE probe = ::CreateFileW(target.c_str(), DELETE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        return failure::FromWindowsError(error);
    }
    return ::GetLastError() == ERROR_SHARING_VIOLATION ? failure::kFileInUse
                                                       : failure::FromWindowsError(error);
}

}  // namespace

Failure Win32FileSystem::ReplaceWhole(const std::string& name, const std::string& content) {
    std::wstring wide;
    if (!win32::ToWide(name, wide) || wide.empty()) return failure::kBadFileName;
    if (win32::IsReservedDeviceName(name)) return failure::kReservedName;
    wide = win32::LongPathForm(wide);
    std::wstring temporary;
    HANDLE handle = INVALID_HANDLE_VALUE;
    if (Failure code = CreateTemporaryBeside(name, temporary, handle); code != failure::kNone)
        return code;
    Failure code =
        WriteAll(handle, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    if (code == failure::kNone && !::FlushFileBuffers(handle)) code = LastFailure();
    if (!::CloseHandle(handle) && code == failure::kNone) code = LastFailure();
    // rename() on Windows refuses an existing target; this replaces it in one step, and
    // WRITE_THROUGH returns only once the move is on the disk.
    if (code == failure::kNone &&
        !::MoveFileExW(temporary.c_str(), wide.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        code = ReplaceFailure(wide);
    }
    if (code != failure::kNone) ::DeleteFileW(temporary.c_str());
    return code;
}

// Every name in the working folder that `keep` keeps, in the folder's order.
Failure Win32FileSystem::ListFolder(
    std::vector<std::string>& names,
    const std::function<bool(const std::string&, bool listedFile)>& keep) {
    names.clear();
    WIN32_FIND_DATAW entry{};
    HANDLE search =
        ::FindFirstFileExW(L"*", FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND ? failure::kNone : failure::FromWindowsError(error);
    }
    do {
        std::string name;
        // A name that is no valid UTF-16 could not be opened again, nor is it a name this
        // program makes: it is not offered.
        if (win32::FromWide(entry.cFileName, name) && keep(name, IsListedFile(entry)))
            names.push_back(std::move(name));
    } while (::FindNextFileW(search, &entry));
    DWORD error = ::GetLastError();
    ::FindClose(search);
    return error == ERROR_NO_MORE_FILES ? failure::kNone : failure::FromWindowsError(error);
}

Failure Win32FileSystem::ListDataFiles(std::vector<std::string>& names) {
    return ListFolder(names, [](const std::string& name, bool listedFile) {
        // The extension test is made here, on the full name: a search for "*.DAT" would also
        // match long names whose generated short (8.3) name ends in .DAT, such as "flight.data".
        return listedFile && HasDataExtension(name);
    });
}

Failure Win32FileSystem::ListNames(std::vector<std::string>& names) {
    return ListFolder(names,
                      [](const std::string& name, bool) { return name != "." && name != ".."; });
}

std::string Win32FileSystem::FolderName() {
    std::wstring folder(MAX_PATH, L'\0');
    DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length > folder.size()) {
        folder.resize(length);
        length = ::GetCurrentDirectoryW(length, folder.data());
    }
    std::string name;
    if (length == 0 || length > folder.size()) return "the working folder";
    folder.resize(length);
    return win32::FromWide(folder.c_str(), name) ? name : std::string("the working folder");
}

void Win32FileSystem::CloseAll() {
    for (int c = 0; c < static_cast<int>(files_.size()); ++c) {
        IgnoreFailure(Close(static_cast<Channel>(c)),
                      "the program is ending: no one is left to tell");
    }
}

}  // namespace tarvex
