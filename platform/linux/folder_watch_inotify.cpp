/*
 * Watches one folder through inotify and reports the files that changed in it. WatchFolder opens
 * the non-blocking descriptor and hands it to the watcher, which closes it when destroyed. Wait
 * sleeps in poll, then drains the queued events and sorts each into a file entry or a lost folder.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/folder_watch.h"
#include "platform/linux/signal_watch.h"

namespace tarvex {

namespace {

// IN_ONLYDIR makes adding the watch fail when the path is not a folder.
constexpr std::uint32_t kWatched = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_MODIFY |
                                   IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

class InotifyFolderWatch final : public FolderWatch {
  public:
    InotifyFolderWatch(int fd) : fd_(fd) {}
    ~InotifyFolderWatch() override { ::close(fd_); }
    InotifyFolderWatch(const InotifyFolderWatch&) = delete;
    InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

    FolderChanges Wait(int timeoutMs) override {
        // The signals' descriptor is only looked at, never read: the stop request stays
        // pending for the program's own interrupt watch.
        std::array<pollfd, 2> fds{pollfd{fd_, POLLIN, 0}, pollfd{signals_.Descriptor(), POLLIN, 0}};
        const nfds_t count = signals_.Descriptor() >= 0 ? 2 : 1;
        FolderChanges changes;
        // A timeout, a failed poll and a wake by the signals' descriptor alone all give back empty
        // changes.
        if (::poll(fds.data(), count, timeoutMs) <= 0 || (fds[0].revents & POLLIN) == 0) {
            return changes;
        }
        ReadEvents(changes);
        return changes;
    }
    bool TellsOfClosing() const override { return true; }
    bool HeldByWriter(const std::string& /*name*/) override { return false; }

  private:
    void ReadEvents(FolderChanges& changes) {
        alignas(inotify_event) std::array<char, 16384> buffer{};
        for (;;) {
            const ssize_t got = ::read(fd_, buffer.data(), buffer.size());
            // Relies on IN_NONBLOCK: an empty queue ends the loop with EAGAIN, where a blocking
            // read would hang here.
            if (got <= 0) return;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                Take(*event, changes);
                // len counts the name's padding zeros: "a.csv" padded to 16 bytes after a 16-byte
                // header puts the next event at 32.
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    static void Take(const inotify_event& event, FolderChanges& changes) {
        // The kernel sends IN_IGNORED unasked once a watch is removed, so kWatched does not list
        // it.
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
            changes.folderGone = true;
            return;
        }
        if (event.len == 0 || (event.mask & IN_ISDIR) != 0) return;
        // A new file can appear several times, false for its creation and writes, then true once
        // closed; one renamed into the folder is true at once.
        changes.files.push_back(
            {std::string(event.name), (event.mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0});
    }

    int fd_;
    SignalWatch signals_;
};

}  // namespace

std::unique_ptr<FolderWatch> WatchFolder(const std::string& folder, std::string& failure) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) {
        failure = std::strerror(errno);
        return nullptr;
    }
    if (::inotify_add_watch(fd, folder.c_str(), kWatched) < 0) {
        failure = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<InotifyFolderWatch>(fd);
}

}  // namespace tarvex
