// The CSV file of a flight on its channel, with what a failure on the way does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error_handler.h"
#include "decoding/byte_sink.h"
#include "decompress/output_naming.h"
#include "platform/files.h"

namespace tarvex {

// Thrown by a CSV sink without a failure handler at its first failure: why a flight decoded
// ahead of its turn stopped writing. Its turn reports it, by decoding the flight once more.
struct CsvWriteFailure {
    std::uint16_t code;
    int location;
};

// With a failure handler (a flight decoded in its turn) every failure goes to it and the step
// that failed is skipped; without one (a flight decoded ahead) the first failure throws
// CsvWriteFailure. A file that was not created (all names taken) is not written to.
class CsvSink final : public ByteSink {
  public:
    // lastPosition: what Position() gives when the file cannot tell.
    CsvSink(FileSystem& files, Channel channel, FailureHandler* failures,
            const CsvFileChoice& choice, std::int64_t lastPosition)
        : files_(files),
          channel_(channel),
          failures_(failures),
          name_(choice.csvFileName),
          open_(choice.Created()),
          position_(lastPosition) {}

    const std::string& Name() const { return name_; }
    // Until the file is closed whole; a failure on the way leaves it open here.
    bool IsOpen() const { return open_; }

    void Write(std::string_view bytes) override;
    std::int64_t Position() override;
    void WriteAt(std::int64_t position, std::string_view bytes) override;
    void Close();

  private:
    bool Succeeded(std::uint16_t code, int location);

    FileSystem& files_;
    Channel channel_;
    FailureHandler* failures_;
    std::string name_;
    bool open_;
    std::int64_t position_;
};

}  // namespace tarvex
