/*
 * Watches one folder and reports which files in it changed, and whether the folder itself is gone.
 * WatchFolder opens the folder and an event and hands both to the watch, whose constructor starts
 * the first read. Wait then blocks on the event, collects the finished read through Take and
 * starts the next one. The system fills the object's own buffer in the background, so the object
 * must stay at one address while a read is pending.
 */
#include <windows.h>

#include <array>

#include "platform/folder_watch.h"
#include "platform/windows/win32_text.h"

namespace tarvex {

namespace {

constexpr DWORD kWatched =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;

// The folder's changes through ReadDirectoryChangesW, one overlapped read always under way.
// Windows does not tell when a writer closes a file: a file counts as finished once it is
// left unchanged and can be opened with nobody else writing.
class DirectoryChangesWatch final : public FolderWatch {
  public:
    DirectoryChangesWatch(HANDLE folder, HANDLE event, std::wstring path)
        : folder_(folder), path_(std::move(path)) {
        overlapped_.hEvent = event;
        Start();
    }
    ~DirectoryChangesWatch() override {
        // Cancelling only requests the end. The system may still write to buffer_ and overlapped_
        // until the read completes, so the blocking GetOverlappedResult must come before the
        // handles are closed and the memory is freed.
        if (reading_) {
            ::CancelIoEx(folder_, &overlapped_);
            DWORD ignored = 0;
            ::GetOverlappedResult(folder_, &overlapped_, &ignored, TRUE);
        }
        ::CloseHandle(folder_);
        ::CloseHandle(overlapped_.hEvent);
    }
    DirectoryChangesWatch(const DirectoryChangesWatch&) = delete;
    DirectoryChangesWatch& operator=(const DirectoryChangesWatch&) = delete;

    FolderChanges Wait(int timeoutMs) override {
        FolderChanges changes;
        // The folder is opened with FILE_SHARE_DELETE, so it can be renamed or deleted while the
        // handle stays valid; asking for the path again notices this.
        if (!reading_ || ::GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
            changes.folderGone = true;
            return changes;
        }
        // On a timeout the read stays pending, and a later Wait picks up its result. A timeout of
        // -1 converts to INFINITE.
        if (::WaitForSingleObject(overlapped_.hEvent, static_cast<DWORD>(timeoutMs)) !=
            WAIT_OBJECT_0) {
            return changes;
        }
        DWORD got = 0;
        reading_ = false;
        if (!::GetOverlappedResult(folder_, &overlapped_, &got, FALSE)) {
            changes.folderGone = ::GetFileAttributesW(path_.c_str()) == INVALID_FILE_ATTRIBUTES;
        } else {
            Take(got, changes);
        }
        // Comes after Take, because the new read reuses the same buffer.
        Start();
        return changes;
    }
    bool TellsOfClosing() const override { return false; }
    bool HeldByWriter(const std::string& name) override {
        std::wstring wide;
        if (!win32::ToWide(name, wide)) return false;
        // Sharing only reading makes the open fail with a sharing violation while another handle
        // has write access. Other errors, such as a missing file, count as not held.
        HANDLE file = ::CreateFileW((path_ + L"\\" + wide).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return ::GetLastError() == ERROR_SHARING_VIOLATION;
        ::CloseHandle(file);
        return false;
    }

  private:
    void Start() {
        ::ResetEvent(overlapped_.hEvent);
        reading_ =
            ::ReadDirectoryChangesW(folder_, buffer_.data(), static_cast<DWORD>(buffer_.size()),
                                    FALSE, kWatched, nullptr, &overlapped_, nullptr) != 0;
    }
    // A read that overflowed (got 0) names no file: what changed is found by the caller's
    // next look at the folder, so nothing is lost but the names.
    void Take(DWORD got, FolderChanges& changes) {
        for (DWORD at = 0; got != 0 && at < got;) {
            const auto* info =
                reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer_.data() + at);
            // FileNameLength counts bytes and the name has no terminator: "a.csv" gives 10, thus 5
            // characters.
            std::wstring wide(info->FileName, info->FileNameLength / sizeof(WCHAR));
            std::string name;
            // A rename arrives as two entries; the old name is dropped and the new one is marked
            // as renamed.
            if (info->Action != FILE_ACTION_REMOVED &&
                info->Action != FILE_ACTION_RENAMED_OLD_NAME &&
                win32::FromWide(wide.c_str(), name)) {
                changes.files.push_back({name, info->Action == FILE_ACTION_RENAMED_NEW_NAME});
            }
            if (info->NextEntryOffset == 0) break;
            at += info->NextEntryOffset;
        }
    }

    HANDLE folder_;
    std::wstring path_;
    OVERLAPPED overlapped_{};
    alignas(DWORD) std::array<BYTE, 32768> buffer_{};
    bool reading_ = false;
};

}  // namespace

std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, std::string& failure) {
    std::wstring wide;
    if (!win32::ToWide(folder, wide)) {
        failure = "the name is not valid text";
        return nullptr;
    }
    HANDLE handle = ::CreateFileW(
        wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        failure = win32::ErrorText(::GetLastError());
        return nullptr;
    }
    // Manual-reset: it stays signalled until Start resets it.
    HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        failure = win32::ErrorText(::GetLastError());
        ::CloseHandle(handle);
        return nullptr;
    }
    auto watch = std::make_unique<DirectoryChangesWatch>(handle, event, wide);
    return watch;
}

}  // namespace tarvex
