/*
 * Keeps a working directory in maps and gives each channel an open file made of a name, a position
 * and a writable flag, without the content. Reads and writes therefore look the content up by name
 * on each call, until the name is deleted or replaced: from then on the channel carries its own
 * copy. OpenForReading or CreateNew must have succeeded on a channel before bytes can move through
 * it. The operations on files take one lock, and the private helpers count on their caller holding
 * it.
 */
#include "doubles/files_memory.h"

#include <algorithm>
#include <new>

#include "platform/failure_codes.h"

namespace tarvex {

namespace {

// The longest name of one file a file system takes: 255 bytes on the Linux ones, 255
// characters on NTFS.
constexpr std::size_t kLongestName = 255;

// Where a name's own part starts, after the folders it is in.
std::size_t OwnPartStart(const std::string& name) {
    // "FLIGHTS/F00001.CSV" has its last slash at 7, so its own part starts at 8; a name without a
    // slash starts at 0.
    const std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// A name no file can have: an empty one, or one too long for a file system.
bool IsBadName(const std::string& name) {
    // Folders do not count towards the limit, and a name that ends in a slash has an own part of
    // length 0, so it is bad too.
    const std::size_t length = name.size() - OwnPartStart(name);
    return length == 0 || length > kLongestName;
}

// The search lists the working folder only, and leaves hidden names (a leading dot) out as the
// real file systems do.
bool IsListedDataFile(const std::string& name) {
    return OwnPartStart(name) == 0 && name[0] != '.' && HasDataExtension(name);
}
}  // namespace

Failure MemoryFileSystem::OpenForReading(Channel channel, const std::string& name) {
    // The lock is recursive because Close, called next, takes it again on the same thread.
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    IgnoreFailure(Close(channel), "a channel is opened again only after its file is done with");
    if (IsBadName(name) || folders.count(name) != 0) return failure::kBadFileName;
    // Looked up before files, so a test can make a name unopenable whether or not it also has
    // content there.
    if (auto it = unopenable.find(name); it != unopenable.end()) return it->second;
    if (files.count(name) == 0) return failure::kFileNotFound;
    open_[static_cast<int>(channel)] = OpenFile{name, 0, false, std::nullopt};
    return failure::kNone;
}

Failure MemoryFileSystem::ProbeName(const std::string& name) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (IsBadName(name)) return failure::kBadFileName;
    return IsTaken(name) ? failure::kNone : failure::kFileNotFound;
}

Failure MemoryFileSystem::Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                               std::size_t& got) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    got = 0;
    auto& file = open_[static_cast<int>(channel)];
    if (!file) return failure::kBadFileName;
    const Failure code = CopyOut(*file, file->position, buffer, count, got);
    // After a failure got is still 0, so the position stays and the next Read tries the same bytes
    // again.
    file->position += got;
    return code;
}

Failure MemoryFileSystem::ReadAt(Channel channel, std::uint64_t offset, std::uint8_t* buffer,
                                 std::size_t count, std::size_t& got) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    got = 0;
    const auto& file = open_[static_cast<int>(channel)];
    // Unlike Read, this refuses a channel that was opened by CreateNew, and it leaves the
    // channel's position alone.
    if (!file || file->writable) return failure::kBadFileName;
    return CopyOut(*file, static_cast<std::size_t>(offset), buffer, count, got);
}

// The bytes from offset on, as many as there are up to count.
Failure MemoryFileSystem::CopyOut(const OpenFile& file, std::size_t offset, std::uint8_t* buffer,
                                  std::size_t count, std::size_t& got) const {
    const std::string* content = ContentOf(file);
    // Delete and ReplaceWhole detach open files first, so this is met when a test erases the entry
    // from files itself.
    if (content == nullptr) return failure::kMediaError;  // taken from under the open file
    // At or past the end the read succeeds with got at 0, which is how a caller sees the end of
    // the file. The test also keeps the subtraction below from wrapping round.
    if (offset >= content->size()) return failure::kNone;
    const std::size_t take = std::min(count, content->size() - offset);
    // With a bad spot at 100, a read of 50 bytes from 60 takes in 60 to 109 and fails, while one
    // of 40 bytes stops at 99 and succeeds.
    if (auto bad = badSpots.find(file.name);
        bad != badSpots.end() && bad->second >= offset && bad->second < offset + take) {
        return failure::kMediaError;
    }
    std::copy_n(content->data() + offset, take, buffer);
    got = take;
    return failure::kNone;
}

Failure MemoryFileSystem::CreateNew(Channel channel, const std::string& name) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    IgnoreFailure(Close(channel), "a channel is opened again only after its file is done with");
    // Runs before the checks below, so that a file it adds under this name makes the create fail
    // with kFileExists. It may call back into this file system on the same thread, as the lock is
    // recursive.
    if (beforeCreate) beforeCreate(name);
    if (everyCreateFails != failure::kNone) return everyCreateFails;
    if (auto it = createFailures.find(name); it != createFailures.end()) return it->second;
    if (Failure code = CheckNewName(name); code != failure::kNone) return code;
    if (IsTaken(name)) return failure::kFileExists;
    files[name] = std::string();
    open_[static_cast<int>(channel)] = OpenFile{name, 0, true, std::nullopt};
    return failure::kNone;
}

Failure MemoryFileSystem::Write(Channel channel, const std::uint8_t* bytes, std::size_t count) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    auto& file = open_[static_cast<int>(channel)];
    if (!file || !file->writable) return failure::kBadFileName;
    // Thrown before the budget or the content is touched, so the failed write leaves no trace.
    if (!outOfMemoryOn.empty() && file->name == outOfMemoryOn) throw std::bad_alloc();
    Failure code = failure::kNone;
    if (writeBudget) {
        // With 10 bytes of room, a write of 25 stores the first 10, leaves a budget of 0 and
        // returns writeFailure; a write of exactly 10 succeeds.
        if (*writeBudget < count) {
            count = *writeBudget;  // what fits is written, as on a real full disk
            code = writeFailure;
        }
        *writeBudget -= count;
        // Charged to the file's name, so that Delete knows how much room to give back.
        budgetUsed_[file->name] += count;
    }
    std::string& content = file->detached ? *file->detached : files[file->name];
    // The content only grows here: a write in the middle keeps what follows it. If the position
    // was moved past the end, the gap is filled with zero bytes, so 2 bytes at position 10 of a
    // 4-byte file make it 12 long.
    if (content.size() < file->position + count) content.resize(file->position + count);
    std::copy_n(bytes, count, content.begin() + static_cast<long>(file->position));
    file->position += count;
    return code;
}

Failure MemoryFileSystem::WritePosition(Channel channel, std::int64_t& position) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    auto& file = open_[static_cast<int>(channel)];
    if (!file) return failure::kBadFileName;
    position = static_cast<std::int64_t>(file->position);
    return failure::kNone;
}

Failure MemoryFileSystem::MoveWritePosition(Channel channel, std::int64_t position) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    auto& file = open_[static_cast<int>(channel)];
    if (!file || position < 0) return failure::kBadFileName;
    file->position = static_cast<std::size_t>(position);
    return failure::kNone;
}

Failure MemoryFileSystem::Sync(Channel channel) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    const auto& file = open_[static_cast<int>(channel)];
    if (!file) return failure::kBadFileName;
    // A copy, so later writes do not show in synced until the next Sync. A detached file no longer
    // owns its name, and recording it would overwrite what belongs to the name now.
    if (!file->detached) synced[file->name] = files[file->name];
    return failure::kNone;
}

Failure MemoryFileSystem::Close(Channel channel) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    // Closing a channel that is not open succeeds as well, which lets the opening calls close
    // without asking first.
    open_[static_cast<int>(channel)].reset();
    return failure::kNone;
}

Failure MemoryFileSystem::Delete(const std::string& name) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (IsBadName(name) || folders.count(name) != 0) return failure::kBadFileName;
    // Must come before the erase below, because the open channels' copy is taken from the entry in
    // files.
    DetachOpenFiles(name);
    // A deleted file gives its room back, as on a disk.
    if (auto used = budgetUsed_.find(name); used != budgetUsed_.end()) {
        if (writeBudget) *writeBudget += used->second;
        budgetUsed_.erase(used);
    }
    return files.erase(name) != 0 ? failure::kNone : failure::kFileNotFound;
}

Failure MemoryFileSystem::ReplaceWhole(const std::string& name, const std::string& content) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    if (everyCreateFails != failure::kNone) return everyCreateFails;
    if (auto it = createFailures.find(name); it != createFailures.end()) return it->second;
    if (Failure code = CheckNewName(name); code != failure::kNone) return code;
    if (folders.count(name) != 0) return failure::kBadFileName;
    // An existing file is no obstacle here, unlike in CreateNew, but channels that have it open
    // must get their copy of the old content before it is overwritten.
    DetachOpenFiles(name);
    files[name] = content;
    return failure::kNone;
}

Failure MemoryFileSystem::ListDataFiles(std::vector<std::string>& names) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    names.clear();
    if (listFailure != failure::kNone) return listFailure;
    if (!listingOrder.empty()) {
        for (const auto& name : listingOrder) {
            // The order list also selects: a file missing from it is not listed, and a name in it
            // without a file is skipped.
            if (files.count(name) != 0 && IsListedDataFile(name)) names.push_back(name);
        }
        return failure::kNone;
    }
    for (const auto& entry : files) {
        if (IsListedDataFile(entry.first)) names.push_back(entry.first);
    }
    return failure::kNone;
}

Failure MemoryFileSystem::ListNames(std::vector<std::string>& names) {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    names.clear();
    if (listFailure != failure::kNone) return listFailure;
    // A file in a folder is listed as its folder, once.
    std::set<std::string> top;
    const auto add = [&top](const std::string& name) {
        // Without a slash, find gives npos and substr keeps the whole name. The set drops repeats
        // and sorts what is left.
        top.insert(name.substr(0, name.find('/')));
    };
    for (const auto& entry : files) add(entry.first);
    for (const auto& entry : unopenable) add(entry.first);
    for (const std::string& folder : folders) add(folder);
    names.assign(top.begin(), top.end());
    return failure::kNone;
}

bool MemoryFileSystem::IsTaken(const std::string& name) const {
    return files.count(name) != 0 || unopenable.count(name) != 0 || folders.count(name) != 0;
}

// A folder exists when it was made or holds something.
bool MemoryFileSystem::FolderExists(const std::string& folder) const {
    // The empty name stands for the working folder, which needs no entry.
    if (folder.empty() || folders.count(folder) != 0) return true;
    const std::string prefix = folder + "/";
    // The slash in the prefix keeps "FLIGHTS2/A.CSV" from counting as inside "FLIGHTS"; rfind from
    // position 0 matches at the start of the name only.
    auto inside = [&prefix](const std::string& name) { return name.rfind(prefix, 0) == 0; };
    return std::any_of(folders.begin(), folders.end(), inside) ||
           std::any_of(files.begin(), files.end(),
                       [&inside](const auto& entry) { return inside(entry.first); });
}

Failure MemoryFileSystem::CheckNewName(const std::string& name) const {
    if (IsBadName(name)) return failure::kBadFileName;
    const std::size_t start = OwnPartStart(name);
    // start - 1 leaves out the slash: for "A/B/C.CSV" start is 4 and the folder looked for is
    // "A/B".
    return FolderExists(start == 0 ? std::string() : name.substr(0, start - 1))
               ? failure::kNone
               : failure::kPathNotFound;
}

const std::string* MemoryFileSystem::ContentOf(const OpenFile& file) const {
    if (file.detached) return &*file.detached;
    auto it = files.find(file.name);
    return it == files.end() ? nullptr : &it->second;
}

// A file whose name is deleted or replaced while it is open stays what it was for the channel
// that has it open, as open files do on the disk.
void MemoryFileSystem::DetachOpenFiles(const std::string& name) {
    auto it = files.find(name);
    if (it == files.end()) return;
    for (auto& file : open_) {
        // A file detached earlier keeps its older copy, even if a new file of the same name was
        // made and is now deleted in turn.
        if (file && !file->detached && file->name == name) file->detached = it->second;
    }
}

void MemoryFileSystem::CloseAll() {
    const std::lock_guard<std::recursive_mutex> hold(lock_);
    for (auto& file : open_) file.reset();
}

}  // namespace tarvex
