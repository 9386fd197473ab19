// Files of the working directory, each kind on its own fixed channel.
//
// Every operation returns a failure code (0 on success). Closing a channel that is not open
// does nothing. Names are byte strings passed to the file system unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/failure_codes.h"

namespace tarvex {

enum class Channel : int {
    Download = 2,  // the data file a download writes
    Data = 3,      // the data file being de-compressed
    Csv = 4,       // the CSV file being written
    Config = 5,    // the configuration file
};

// Flights converted side by side each write their CSV file on a channel of their own:
// CsvChannel(0) is Channel::Csv, the others follow the fixed channels. Different channels may
// be used from different threads at the same time; one channel from one thread at a time.
inline constexpr int kCsvChannelCount = 64;
inline constexpr int kChannelSlots = static_cast<int>(Channel::Config) + kCsvChannelCount;
constexpr Channel CsvChannel(int k) {
    return k == 0 ? Channel::Csv : static_cast<Channel>(static_cast<int>(Channel::Config) + k);
}
constexpr bool IsCsvChannel(Channel channel) {
    return channel == Channel::Csv || static_cast<int>(channel) > static_cast<int>(Channel::Config);
}

class FileSystem {
  public:
    virtual ~FileSystem() = default;

    // Opens a regular file for reading. Anything else of that name (a folder, a FIFO, a device)
    // is refused with kBadFileName without waiting on it. Reads are served from a block read
    // ahead, so reading a few bytes at a time costs no system call each.
    [[nodiscard]] virtual Failure OpenForReading(Channel channel, const std::string& name) = 0;
    // The existence test of the naming procedures: 0 when the name exists in any form (a file
    // of any permissions, a folder, a FIFO, a link that leads nowhere), kFileNotFound when it
    // does not. Nothing is opened, so nothing can block or be refused.
    [[nodiscard]] virtual Failure ProbeName(const std::string& name) = 0;
    // Reads up to count bytes; fewer (even 0) at the end of the file, which is not a failure.
    [[nodiscard]] virtual Failure Read(Channel channel, std::uint8_t* buffer, std::size_t count,
                                       std::size_t& got) = 0;
    // Reads up to count bytes from byte offset on of a file opened for reading; fewer (even 0)
    // only where the file ends, which is not a failure. It neither uses nor moves the position
    // Read reads from, and several threads may read at once on the one channel, so that each
    // reads its own part of the file. A channel open for writing refuses it, as a closed one
    // does (kBadFileName); a failure gives the codes Read gives.
    [[nodiscard]] virtual Failure ReadAt(Channel channel, std::uint64_t offset,
                                         std::uint8_t* buffer, std::size_t count,
                                         std::size_t& got) = 0;
    // Creates a new, empty file open for reading and writing. Never opens an existing file:
    // an existing name fails (as a write-protected name would) instead of being overwritten.
    [[nodiscard]] virtual Failure CreateNew(Channel channel, const std::string& name) = 0;
    // Writes bytes at the write position. Only CSV files may be gathered before they reach the
    // disk (until Close or MoveWritePosition); every other channel's bytes are written at once.
    [[nodiscard]] virtual Failure Write(Channel channel, const std::uint8_t* bytes,
                                        std::size_t count) = 0;
    [[nodiscard]] virtual Failure WritePosition(Channel channel, std::int64_t& position) = 0;
    [[nodiscard]] virtual Failure MoveWritePosition(Channel channel, std::int64_t position) = 0;
    // Writes everything still held for the channel and makes it durable: the file's bytes, and
    // for a file this layer created, the folder entry that names it.
    [[nodiscard]] virtual Failure Sync(Channel channel) = 0;
    // Writes everything still held for the channel and closes it.
    [[nodiscard]] virtual Failure Close(Channel channel) = 0;
    [[nodiscard]] virtual Failure Delete(const std::string& name) = 0;
    // Replaces a file's whole content at once: readers see the old or the new file, never half.
    // The new content goes to a freshly created temporary file (never an existing name, never
    // through a link), which is made durable, renamed over the old one, and the folder synced.
    [[nodiscard]] virtual Failure ReplaceWhole(const std::string& name,
                                               const std::string& content) = 0;
    // Names of the ordinary files whose extension is ".DAT" in any case, unchanged, in the order
    // the directory gives them.
    [[nodiscard]] virtual Failure ListDataFiles(std::vector<std::string>& names) = 0;
    // Every name in the working folder, of any kind (files, folders, links, hidden ones), as
    // the folder holds them: the names the naming procedures would find taken.
    [[nodiscard]] virtual Failure ListNames(std::vector<std::string>& names) = 0;
    // The working folder's name as the user would type it, for messages.
    virtual std::string FolderName() = 0;
    // Closes every channel, dropping nothing that was written.
    virtual void CloseAll() = 0;

    [[nodiscard]] Failure Write(Channel channel, const std::string& bytes) {
        return Write(channel, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
};

// The reason behind a file failure code in a few plain words ("permission denied"), for messages
// that name a file and go on.
std::string_view FileFailureReason(Failure code);

// Whether a name ends in ".DAT" in any case: the data file search of every backend, made on the
// name as given (each backend decides which names it gives).
bool HasDataExtension(std::string_view name);

// Makes a temporary file beside `name` for ReplaceWhole under a freshly drawn name
// (name.XXXXXXXX.tmp): create(candidate) makes the file without ever opening an existing one and
// returns its failure code. A draw that meets a taken name (kFileExists) is drawn again a few
// times; any other failure, or the last taken name, is returned as it is.
[[nodiscard]] Failure CreateTemporaryBeside(
    const std::string& name, const std::function<Failure(const std::string&)>& create);

}  // namespace tarvex
