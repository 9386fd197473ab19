// The buffers of one open file channel, over the system's own read and write calls: CSV lines
// are gathered so that a line does not cost a system call, and reads are served from one block
// read ahead, so that a header read byte by byte does not either. Each file backend keeps one
// per channel beside its handle and passes its raw calls in:
//   readSome(buffer, count, got) reads at most count bytes (got = 0 at the end of the file);
//   writeAll(bytes, count) writes all of them or returns why not.
// Both return a failure code (failure::kNone when all went well).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/failure_codes.h"

namespace tarvex {

class ChannelBuffers {
  public:
    static constexpr std::size_t kWriteGather = std::size_t{64} * 1024;
    static constexpr std::size_t kReadAhead = std::size_t{64} * 1024;

    // What was read ahead is no longer what the file holds at its position.
    void DropReadAhead() {
        ahead_.clear();
        aheadPos_ = 0;
    }

    // Bytes gathered but not yet written: the file's write position is this much further.
    std::size_t PendingBytes() const { return pending_.size(); }

    template <typename ReadSome>
    Failure Read(std::uint8_t* buffer, std::size_t count, std::size_t& got, ReadSome&& readSome) {
        got = 0;
        while (got < count) {
            if (aheadPos_ < ahead_.size()) {
                std::size_t take = std::min(count - got, ahead_.size() - aheadPos_);
                std::copy_n(ahead_.data() + aheadPos_, take, buffer + got);
                aheadPos_ += take;
                got += take;
                continue;
            }
            std::size_t n = 0;
            if (count - got >= kReadAhead / 4) {
                // A large read goes straight to the caller: reading it ahead would only add a
                // copy of every byte (a flight is read in four such pieces).
                if (Failure code = readSome(buffer + got, count - got, n); code != failure::kNone)
                    return code;
                got += n;
            } else {
                ahead_.resize(kReadAhead);
                aheadPos_ = 0;
                Failure code = readSome(ahead_.data(), kReadAhead, n);
                ahead_.resize(n);
                if (code != failure::kNone) return code;
            }
            if (n == 0) break;
        }
        return failure::kNone;
    }

    // A large write (a writer's own block of lines) goes straight to the file after what is
    // gathered: gathering it would only add a copy of every byte.
    template <typename WriteAll>
    Failure Gather(const std::uint8_t* bytes, std::size_t count, WriteAll&& writeAll) {
        if (count >= kWriteGather / 4 || pending_.size() + count > kWriteGather) {
            if (Failure code = Flush(writeAll); code != failure::kNone) return code;
            if (count >= kWriteGather / 4) return writeAll(bytes, count);
        }
        pending_.insert(pending_.end(), bytes, bytes + count);
        return failure::kNone;
    }

    // The gathered bytes are gone after this, written or not: a failed write is reported once.
    template <typename WriteAll>
    Failure Flush(WriteAll&& writeAll) {
        if (pending_.empty()) return failure::kNone;
        Failure code = writeAll(pending_.data(), pending_.size());
        pending_.clear();
        return code;
    }

  private:
    std::vector<std::uint8_t> pending_;
    std::vector<std::uint8_t> ahead_;
    std::size_t aheadPos_ = 0;
};

}  // namespace tarvex
