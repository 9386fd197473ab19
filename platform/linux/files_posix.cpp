#include "platform/linux/files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/failure_codes.h"

namespace tarvex {

namespace failure {

Failure FromFileErrno(int e) {
    switch (e) {
        case 0:
            return kNone;
        case ENOENT:  // the name itself does not exist
            return kFileNotFound;
        case ENOSPC:  // no room on the file system
        case EDQUOT:  // the user's quota is used up
        case EFBIG:   // the file would outgrow what the file system allows
            return kDiskFull;
        case ENAMETOOLONG:  // a name or path too long for the file system
        case EINVAL:        // a name the file system rejects
        case EILSEQ:        // bytes the file system cannot store in a name
        case EISDIR:        // the name is a folder, not a file
            return kBadFileName;
        case EMFILE:  // this process has too many files open
        case ENFILE:  // the system has too many files open
            return kTooManyFiles;
        case EACCES:  // no permission
        case EPERM:   // operation not permitted
        case EROFS:   // read-only file system
        case ETXTBSY:
            return kWriteProtected;
        case ENXIO:   // the device behind the name is not there
        case ENODEV:  // no such device
        case EAGAIN:  // the file is locked or would block
        case EBUSY:   // the device or file is in use
        case ENOMEDIUM:
            return kDriveNotReady;
        case EIO:  // low-level input/output error
            return kMediaError;
        case ENOTDIR:  // a part of the path is not a folder
        case ELOOP:    // too many symbolic links in the path
            return kPathNotFound;
        case EEXIST:  // a new file's name is taken
            return kFileExists;
        default:
            return kMediaError;
    }
}

}  // namespace failure

PosixFileSystem::~PosixFileSystem() {
    CloseAll();
}

Failure PosixFileSystem::WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = calls_.write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure::FromFileErrno(errno);
        }
        // A write that takes nothing and names no reason is a file system with no room left;
        // trying again would spin for ever.
        if (n == 0) return failure::kDiskFull;
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return failure::kNone;
}

Failure PosixFileSystem::ReadSome(int fd, std::uint8_t* buffer, std::size_t count,
                                  std::size_t& got) {
    for (;;) {
        ssize_t n = calls_.read(fd, buffer, count);
        if (n >= 0) {
            got = static_cast<std::size_t>(n);
            return failure::kNone;
        }
        if (errno != EINTR) return failure::FromFileErrno(errno);
    }
}

Failure PosixFileSystem::OpenForReading(Channel channel, const std::string& name) {
    OpenFile& file = File(channel);
    if (file.fd >= 0) {
        IgnoreFailure(Close(channel), "a channel is opened again only after its file is done with");
    }
    // Non-blocking, so that a FIFO or a device of this name cannot hold the program in the
    // open; a regular file ignores the flag for reads.
    int fd = calls_.open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) return failure::FromFileErrno(errno);
    struct stat st {};
    if (calls_.fstat(fd, &st) != 0) {
        const int e = errno;
        calls_.close(fd);
        return failure::FromFileErrno(e);
    }
    if (!S_ISREG(st.st_mode)) {
        calls_.close(fd);
        return failure::kBadFileName;
    }
    file.fd = fd;
    return failure::kNone;
}

Failure PosixFileSystem::ProbeName(const std::string& name) {
    struct stat st {};
    if (calls_.lstat(name.c_str(), &st) != 0) return failure::FromFileErrno(errno);
    return failure::kNone;
}

Failure PosixFileSystem::Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                              std::size_t& got) {
    got = 0;
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    return file.buffers.Read(buffer, count, got,
                             [&](std::uint8_t* to, std::size_t n, std::size_t& read) {
                                 return ReadSome(file.fd, to, n, read);
                             });
}

Failure PosixFileSystem::ReadAt(Channel channel, std::uint64_t offset, std::uint8_t* buffer,
                                std::size_t count, std::size_t& got) {
    got = 0;
    const OpenFile& file = File(channel);
    if (file.fd < 0 || file.writable) return failure::kBadFileName;
    // A read may give fewer bytes than asked before the end (a signal); only 0 is the end.
    while (got < count) {
        const ssize_t n =
            calls_.pread(file.fd, buffer + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failure::FromFileErrno(errno);
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return failure::kNone;
}

Failure PosixFileSystem::CreateNew(Channel channel, const std::string& name) {
    OpenFile& file = File(channel);
    if (file.fd >= 0) {
        IgnoreFailure(Close(channel), "a channel is opened again only after its file is done with");
    }
    int fd = calls_.open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return failure::FromFileErrno(errno);
    file.fd = fd;
    file.created = true;
    file.writable = true;
    return failure::kNone;
}

Failure PosixFileSystem::FlushPending(OpenFile& file) {
    return file.buffers.Flush([&](const std::uint8_t* bytes, std::size_t count) {
        return WriteAll(file.fd, bytes, count);
    });
}

Failure PosixFileSystem::Write(Channel channel, const std::uint8_t* bytes, std::size_t count) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    // A download's bytes exist nowhere else: they reach the file at once. CSV files can be made
    // again from their data file, so their lines are gathered.
    if (!IsCsvChannel(channel)) return WriteAll(file.fd, bytes, count);
    return file.buffers.Gather(bytes, count, [&](const std::uint8_t* data, std::size_t size) {
        return WriteAll(file.fd, data, size);
    });
}

Failure PosixFileSystem::WritePosition(Channel channel, std::int64_t& position) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    off_t at = calls_.lseek(file.fd, 0, SEEK_CUR);
    if (at < 0) return failure::FromFileErrno(errno);
    position =
        static_cast<std::int64_t>(at) + static_cast<std::int64_t>(file.buffers.PendingBytes());
    return failure::kNone;
}

Failure PosixFileSystem::MoveWritePosition(Channel channel, std::int64_t position) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    if (Failure code = FlushPending(file); code != failure::kNone) return code;
    file.buffers.DropReadAhead();
    if (calls_.lseek(file.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        return failure::FromFileErrno(errno);
    }
    return failure::kNone;
}

Failure PosixFileSystem::SyncFolder() {
    int fd = calls_.open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return failure::FromFileErrno(errno);
    Failure code = failure::kNone;
    // Some file systems cannot sync a folder (EINVAL); their entries are as safe as they get.
    if (calls_.fsync(fd) != 0 && errno != EINVAL) code = failure::FromFileErrno(errno);
    calls_.close(fd);
    return code;
}

Failure PosixFileSystem::Sync(Channel channel) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    if (Failure code = FlushPending(file); code != failure::kNone) return code;
    if (calls_.fsync(file.fd) != 0) return failure::FromFileErrno(errno);
    if (!file.created) return failure::kNone;
    if (Failure code = SyncFolder(); code != failure::kNone) return code;
    file.created = false;  // the entry is on the disk now
    return failure::kNone;
}

Failure PosixFileSystem::Close(Channel channel) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kNone;
    Failure code = FlushPending(file);
    // The descriptor is gone whatever close says, so it is never closed twice; an EINTR from
    // close does not mean the bytes were lost.
    if (calls_.close(file.fd) != 0 && code == failure::kNone && errno != EINTR) {
        code = failure::FromFileErrno(errno);
    }
    file = OpenFile{};
    return code;
}

Failure PosixFileSystem::Delete(const std::string& name) {
    if (calls_.unlink(name.c_str()) != 0) return failure::FromFileErrno(errno);
    return failure::kNone;
}

Failure PosixFileSystem::CreateTemporaryBeside(const std::string& name, std::string& temporary,
                                               int& fd) {
    return tarvex::CreateTemporaryBeside(name, [&](const std::string& candidate) {
        temporary = candidate;
        fd = calls_.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         0666);
        return fd < 0 ? failure::FromFileErrno(errno) : failure::kNone;
    });
}

Failure PosixFileSystem::ReplaceWhole(const std::string& name, const std::string& content) {
    std::string temporary;
    int fd = -1;
    if (Failure code = CreateTemporaryBeside(name, temporary, fd); code != failure::kNone)
        return code;
    Failure code =
        WriteAll(fd, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    if (code == failure::kNone && calls_.fsync(fd) != 0) code = failure::FromFileErrno(errno);
    if (calls_.close(fd) != 0 && code == failure::kNone) code = failure::FromFileErrno(errno);
    if (code == failure::kNone && calls_.rename(temporary.c_str(), name.c_str()) != 0) {
        code = failure::FromFileErrno(errno);
    }
    if (code != failure::kNone) {
        calls_.unlink(temporary.c_str());
        return code;
    }
    // The rename is durable only once the folder that holds both names is.
    return SyncFolder();
}

// Every name in the working folder that `keep` keeps, in the folder's order.
Failure PosixFileSystem::ListFolder(std::vector<std::string>& names,
                                    const std::function<bool(const char*)>& keep) {
    names.clear();
    DIR* dir = calls_.opendir(".");
    if (dir == nullptr) return failure::FromFileErrno(errno);
    // readdir ends the folder and fails alike with NULL; only errno tells a listing cut short
    // from a whole one, so it is cleared before each call (a stat in `keep` may set it).
    for (;;) {
        errno = 0;
        const dirent* entry = calls_.readdir(dir);
        if (entry == nullptr) break;
        if (keep(entry->d_name)) names.emplace_back(entry->d_name);
    }
    const int e = errno;
    calls_.closedir(dir);
    return failure::FromFileErrno(e);
}

Failure PosixFileSystem::ListDataFiles(std::vector<std::string>& names) {
    return ListFolder(names, [this](const char* name) {
        // Hidden files (a leading dot) are left out, as the directory search leaves them out.
        if (name[0] == '.' || !HasDataExtension(name)) return false;
        struct stat st {};
        return calls_.stat(name, &st) == 0 && S_ISREG(st.st_mode);
    });
}

Failure PosixFileSystem::ListNames(std::vector<std::string>& names) {
    return ListFolder(names, [](const char* name) {
        const std::string_view n(name);
        return n != "." && n != "..";
    });
}

std::string PosixFileSystem::FolderName() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string("the working folder") : folder.string();
}

void PosixFileSystem::CloseAll() {
    for (int c = 0; c < static_cast<int>(files_.size()); ++c) {
        IgnoreFailure(Close(static_cast<Channel>(c)),
                      "the program is ending: no one is left to tell");
    }
}

}  // namespace tarvex
