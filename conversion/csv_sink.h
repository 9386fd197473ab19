// The CSV file of a flight on its channel, with what a failure on the way does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "conversion/failure_policy.h"
#include "common/error_handler.h"
#include "conversion/output_naming.h"
#include "decoding/byte_sink.h"
#include "platform/files.h"

namespace tarvex {

// Thrown by the CSV sink of a flight decoded ahead of its turn at its first failure: why it
// stopped writing. Its turn reports it, by decoding the flight once more.
struct CsvWriteFailure {
    Failure code;
    Location location;
};

// In the flight's turn every failure goes to the failure handler and the step that failed is
// skipped; ahead of its turn the first failure throws CsvWriteFailure. A file that was not created
// (all names taken) is not written to.
//
// The lines are formatted straight into the sink's block and reach the file a whole block at a
// time, so a line costs no copy and no call into the file layer; a failure to write a block is
// a failure to write lines (it is reported when the block is handed on: at the block's end, at
// the duration's write or at the close).
class CsvSink final : public ByteSink {
  public:
    // lastPosition: what Position() gives when the file cannot tell.
    CsvSink(FileSystem& files, Channel channel, FailurePolicy policy, const CsvFileChoice& choice,
            std::int64_t lastPosition)
        : files_(files),
          channel_(channel),
          policy_(policy),
          name_(choice.csvFileName),
          open_(choice.Created()),
          position_(lastPosition),
          blockSize_(BlockSizeFor(channel)),
          block_(std::make_unique_for_overwrite<char[]>(blockSize_)) {
        PointAtBlock();
    }

    // Every block is larger than the file layer's gathering of small writes, so it goes to the
    // file without a copy there. A disk file system takes a few large writes markedly faster
    // than many smaller ones (each write updates the file's times), so the one flight in its
    // turn (on Channel::Csv) gets a block that holds a whole usual flight; each flight decoded
    // ahead, one on every thread, gets a smaller one, to keep the memory of many threads low.
    static constexpr std::size_t kTurnBlockSize = std::size_t{1024} * 1024;
    static constexpr std::size_t kAheadBlockSize = std::size_t{64} * 1024;
    static constexpr std::size_t BlockSizeFor(Channel channel) {
        return channel == Channel::Csv ? kTurnBlockSize : kAheadBlockSize;
    }

    const std::string& Name() const { return name_; }
    // Until the file is closed whole; a failure on the way leaves it open here.
    bool IsOpen() const { return open_; }

    std::int64_t Position() override;
    void WriteAt(std::int64_t position, std::string_view bytes) override;
    void Close();
    // The end after a signal: the lines taken so far reach the file, mark goes over the bytes at
    // position and the file is closed, whatever fails on the way (nothing more can be done).
    void CloseMarked(std::int64_t position, std::string_view mark);

  private:
    bool Succeeded(Failure code, Location location);
    void MakeRoom(std::size_t size) override;
    // Hands the block's bytes to the file; false when that failed.
    bool WriteBlock();
    bool WriteToFile(std::string_view bytes);
    void PointAtBlock();

    FileSystem& files_;
    Channel channel_;
    FailurePolicy policy_;
    std::string name_;
    bool open_;
    std::int64_t position_;
    std::size_t blockSize_;
    std::unique_ptr<char[]> block_;
};

}  // namespace tarvex
