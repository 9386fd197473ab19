/*
 * Collects CSV text in a memory block and writes it to the file when room runs out, when a
 * position is patched, or on closing. Failures go through Succeeded, except in CloseMarked, which
 * ignores them.
 */
#include "conversion/csv_sink.h"

#include "platform/failure_codes.h"

namespace tarvex {

namespace {

constexpr Location kDurationPosition{4401};
constexpr Location kMoveToDuration{4402};
constexpr Location kCloseCsvFile{4403};
constexpr Location kWriteCsvLine{4501};

}  // namespace

bool CsvSink::Succeeded(Failure code, Location location) {
    // The handler may return false or throw ProgramEnd; without a reporting policy, a failure
    // leaves as CsvWriteFailure, so callers see false only in the first case.
    if (policy_.Reports()) return policy_.Handler().Succeeded(code, location);
    if (code != failure::kNone) throw CsvWriteFailure{code, location};
    return true;
}

void CsvSink::PointAtBlock() {
    SetRoom(block_.get(), block_.get(), block_.get() + blockSize_);
}

bool CsvSink::WriteToFile(std::string_view bytes) {
    if (!open_ || bytes.empty()) return true;
    return Succeeded(
        files_.Write(channel_, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        kWriteCsvLine);
}

// The block is empty afterwards, written or not: a failed write is reported once.
bool CsvSink::WriteBlock() {
    // Resetting the block moves pointers only, so this view stays readable for the write that
    // follows.
    const std::string_view taken(TakenStart(), TakenCount());
    PointAtBlock();
    return WriteToFile(taken);
}

void CsvSink::MakeRoom(std::size_t size) {
    // Comes first because replacing the block frees the bytes still waiting in it.
    WriteBlock();
    if (size > blockSize_) {
        block_ = std::make_unique_for_overwrite<char[]>(size);
        blockSize_ = size;
    }
    PointAtBlock();
}

std::int64_t CsvSink::Position() {
    std::int64_t position = 0;
    if (open_ && Succeeded(files_.WritePosition(channel_, position), kDurationPosition)) {
        // Counts text not yet written: 4096 bytes in the file and 100 in the block give 4196.
        position_ = position + static_cast<std::int64_t>(TakenCount());
    }
    return position_;
}

void CsvSink::WriteAt(std::int64_t position, std::string_view bytes) {
    if (!open_) return;
    // Waiting text belongs at the old position, so it goes out before the move; afterwards the
    // file position stays behind the patched bytes.
    if (WriteBlock() && Succeeded(files_.MoveWritePosition(channel_, position), kMoveToDuration)) {
        WriteToFile(bytes);
    }
}

void CsvSink::Close() {
    if (!open_) return;
    WriteBlock();
    Succeeded(files_.Close(channel_), kCloseCsvFile);
    open_ = false;
}

void CsvSink::CloseMarked(std::int64_t position, std::string_view mark) {
    if (!open_) return;
    // The program is ending on a signal: what fails now has no one left to tell, and the file
    // keeps whatever reached it.
    constexpr const char* kEnding = "the run ends on a signal";
    IgnoreFailure(
        files_.Write(channel_, reinterpret_cast<const std::uint8_t*>(TakenStart()), TakenCount()),
        kEnding);
    PointAtBlock();
    IgnoreFailure(files_.MoveWritePosition(channel_, position), kEnding);
    IgnoreFailure(
        files_.Write(channel_, reinterpret_cast<const std::uint8_t*>(mark.data()), mark.size()),
        kEnding);
    IgnoreFailure(files_.Close(channel_), kEnding);
    open_ = false;
}

}  // namespace tarvex
