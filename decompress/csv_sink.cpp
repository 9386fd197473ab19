/*
 * Sends each file operation's code through Succeeded, the one place that chooses between handler
 * and exception, while open_ keeps calls from reaching a file that is closed or was not created.
 */
#include "decompress/csv_sink.h"

#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr int kDurationPosition = 4401;
constexpr int kMoveToDuration = 4402;
constexpr int kCloseCsvFile = 4403;
constexpr int kWriteCsvLine = 4501;

}  // namespace

bool CsvSink::Succeeded(std::uint16_t code, int location) {
    if (failures_ != nullptr) return failures_->Succeeded(code, location);
    if (code != failure::kNone) throw CsvWriteFailure{code, location};
    return true;
}

void CsvSink::Write(std::string_view bytes) {
    if (!open_) return;
    Succeeded(
        files_.Write(channel_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        kWriteCsvLine);
}

std::int64_t CsvSink::Position() {
    std::int64_t position = 0;
    if (open_ && Succeeded(files_.WritePosition(channel_, position), kDurationPosition)) {
        // Changed only on success, so a failed query returns the last position known.
        position_ = position;
    }
    return position_;
}

void CsvSink::WriteAt(std::int64_t position, std::string_view bytes) {
    if (!open_) return;
    // After a failed move the bytes are not written, as they would land elsewhere.
    if (Succeeded(files_.MoveWritePosition(channel_, position), kMoveToDuration)) Write(bytes);
}

void CsvSink::Close() {
    if (!open_) return;
    Succeeded(files_.Close(channel_), kCloseCsvFile);
    // Not reached when Succeeded throws, but reached when a handler returns false.
    open_ = false;
}

}  // namespace tarvex
