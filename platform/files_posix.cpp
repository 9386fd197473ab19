#include "platform/files_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/failure_codes.h"

namespace tarvex {

namespace failure {

std::uint16_t FromFileErrno(int e) {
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

namespace {

constexpr std::size_t kWriteGather = std::size_t{64} * 1024;

std::uint16_t WriteAll(int fd, const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure::FromFileErrno(errno);
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return failure::kNone;
}

bool HasDataExtension(const char* name) {
    std::string_view n(name);
    if (n.size() < 4) return false;
    std::string_view ext = n.substr(n.size() - 4);
    return ext[0] == '.' && (ext[1] == 'D' || ext[1] == 'd') && (ext[2] == 'A' || ext[2] == 'a') &&
           (ext[3] == 'T' || ext[3] == 't');
}

}  // namespace

PosixFileSystem::~PosixFileSystem() {
    CloseAll();
}

std::uint16_t PosixFileSystem::OpenForReading(Channel channel, const std::string& name) {
    OpenFile& file = File(channel);
    if (file.fd >= 0) Close(channel);
    int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure::FromFileErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failure::kBadFileName;
    }
    file.fd = fd;
    return failure::kNone;
}

std::uint16_t PosixFileSystem::Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                                    std::size_t& got) {
    got = 0;
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    while (got < count) {
        ssize_t n = ::read(file.fd, buffer + got, count - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return failure::FromFileErrno(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return failure::kNone;
}

std::uint16_t PosixFileSystem::CreateNew(Channel channel, const std::string& name) {
    OpenFile& file = File(channel);
    if (file.fd >= 0) Close(channel);
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failure::FromFileErrno(errno);
    file.fd = fd;
    file.pending.clear();
    file.pending.reserve(kWriteGather);
    return failure::kNone;
}

std::uint16_t PosixFileSystem::FlushPending(OpenFile& file) {
    if (file.pending.empty()) return failure::kNone;
    std::uint16_t code = WriteAll(file.fd, file.pending.data(), file.pending.size());
    file.pending.clear();
    return code;
}

std::uint16_t PosixFileSystem::Write(Channel channel, const std::uint8_t* bytes,
                                     std::size_t count) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    // A download's bytes exist nowhere else: they reach the file at once. CSV files can be made
    // again from their data file, so their lines are gathered.
    if (channel != Channel::Csv) return WriteAll(file.fd, bytes, count);
    if (file.pending.size() + count > kWriteGather) {
        if (std::uint16_t code = FlushPending(file)) return code;
        if (count > kWriteGather) return WriteAll(file.fd, bytes, count);
    }
    file.pending.insert(file.pending.end(), bytes, bytes + count);
    return failure::kNone;
}

std::uint16_t PosixFileSystem::WritePosition(Channel channel, std::int64_t& position) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    off_t at = ::lseek(file.fd, 0, SEEK_CUR);
    if (at < 0) return failure::FromFileErrno(errno);
    position = static_cast<std::int64_t>(at) + static_cast<std::int64_t>(file.pending.size());
    return failure::kNone;
}

std::uint16_t PosixFileSystem::MoveWritePosition(Channel channel, std::int64_t position) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    if (std::uint16_t code = FlushPending(file)) return code;
    if (::lseek(file.fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        return failure::FromFileErrno(errno);
    }
    return failure::kNone;
}

std::uint16_t PosixFileSystem::SyncToDisk(Channel channel) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kBadFileName;
    if (std::uint16_t code = FlushPending(file)) return code;
    if (::fsync(file.fd) != 0) return failure::FromFileErrno(errno);
    return failure::kNone;
}

std::uint16_t PosixFileSystem::Close(Channel channel) {
    OpenFile& file = File(channel);
    if (file.fd < 0) return failure::kNone;
    std::uint16_t code = FlushPending(file);
    if (::close(file.fd) != 0 && code == failure::kNone && errno != EINTR) {
        code = failure::FromFileErrno(errno);
    }
    file.fd = -1;
    file.pending.clear();
    return code;
}

std::uint16_t PosixFileSystem::Delete(const std::string& name) {
    if (::unlink(name.c_str()) != 0) return failure::FromFileErrno(errno);
    return failure::kNone;
}

std::uint16_t PosixFileSystem::ReplaceWhole(const std::string& name, const std::string& content) {
    std::string temporary = name + ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return failure::FromFileErrno(errno);
    std::uint16_t code =
        WriteAll(fd, reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    if (code == failure::kNone && ::fsync(fd) != 0) code = failure::FromFileErrno(errno);
    if (::close(fd) != 0 && code == failure::kNone) code = failure::FromFileErrno(errno);
    if (code == failure::kNone && ::rename(temporary.c_str(), name.c_str()) != 0) {
        code = failure::FromFileErrno(errno);
    }
    if (code != failure::kNone) ::unlink(temporary.c_str());
    return code;
}

std::uint16_t PosixFileSystem::ListDataFiles(std::vector<std::string>& names) {
    names.clear();
    DIR* dir = ::opendir(".");
    if (dir == nullptr) return failure::FromFileErrno(errno);
    while (const dirent* entry = ::readdir(dir)) {
        // Hidden files (a leading dot) are left out, as the directory search leaves them out.
        if (entry->d_name[0] == '.' || !HasDataExtension(entry->d_name)) continue;
        struct stat st {};
        if (::stat(entry->d_name, &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return failure::kNone;
}

void PosixFileSystem::CloseAll() {
    for (int c = 0; c < static_cast<int>(files_.size()); ++c) Close(static_cast<Channel>(c));
}

}  // namespace tarvex
