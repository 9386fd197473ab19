// Where the CSV writers put their bytes: a file in the program, memory in tests and tools.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarvex {

// A sink holds the bytes at its write position in a buffer of its own, and writers format
// straight into it: Room hands out space there, Commit takes what was put in it. The bytes
// handed on from the buffer (to a file, say) are the sink's business.
class ByteSink {
  public:
    virtual ~ByteSink() = default;

    // At least size bytes of room at the write position, valid until the next call on the
    // sink other than Commit. The bytes already taken stay before it, from TakenStart() on.
    char* Room(std::size_t size) {
        if (static_cast<std::size_t>(end_ - next_) < size) MakeRoom(size);
        return next_;
    }
    // Takes the bytes put in the room up to end: the write position moves on to it.
    void Commit(char* end) { next_ = end; }
    // Where the taken bytes still held in the buffer begin (they end at Room's pointer).
    const char* TakenStart() const { return start_; }

    // Writes bytes at the write position, which moves on by their count.
    void Write(std::string_view bytes) {
        char* p = Room(bytes.size());
        std::memcpy(p, bytes.data(), bytes.size());
        Commit(p + bytes.size());
    }
    // The write position: where the next byte goes.
    virtual std::int64_t Position() = 0;
    // Writes bytes over earlier ones, starting at position.
    virtual void WriteAt(std::int64_t position, std::string_view bytes) = 0;

  protected:
    // Makes size bytes of room after the taken ones (handing on or growing the buffer) and
    // points the sink at its buffer with SetRoom.
    virtual void MakeRoom(std::size_t size) = 0;

    // The held bytes run from start to next, the room from next to end.
    void SetRoom(char* start, char* next, char* end) {
        start_ = start;
        next_ = next;
        end_ = end;
    }
    std::size_t TakenCount() const { return static_cast<std::size_t>(next_ - start_); }

  private:
    char* start_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// A sink that keeps the bytes in memory.
class StringSink final : public ByteSink {
  public:
    std::int64_t Position() override { return static_cast<std::int64_t>(TakenCount()); }
    void WriteAt(std::int64_t position, std::string_view bytes) override {
        bytes_.replace(static_cast<std::size_t>(position), bytes.size(), bytes);
    }
    // The bytes taken so far; the room after them is given up (the next Room makes it anew).
    const std::string& Bytes() {
        bytes_.resize(TakenCount());
        SetRoom(bytes_.data(), bytes_.data() + bytes_.size(), bytes_.data() + bytes_.size());
        return bytes_;
    }
    void Clear() {
        bytes_.clear();
        SetRoom(bytes_.data(), bytes_.data(), bytes_.data());
    }
    void Reserve(std::size_t size) { bytes_.reserve(size); }

  private:
    void MakeRoom(std::size_t size) override {
        const std::size_t taken = TakenCount();
        bytes_.resize(std::max({taken + size, 2 * bytes_.size(), bytes_.capacity()}));
        SetRoom(bytes_.data(), bytes_.data() + taken, bytes_.data() + bytes_.size());
    }

    std::string bytes_;
};

}  // namespace tarvex
