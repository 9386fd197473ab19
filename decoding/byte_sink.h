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
    // sink other than Commit. The bytes already taken stay before it, from HeldStart() on.
    char* Room(std::size_t size) {
        if (static_cast<std::size_t>(end_ - next_) < size) MakeRoom(size);
        return next_;
    }
    // Takes the bytes put in the room up to end: the write position moves on to it.
    void Commit(char* end) { next_ = end; }
    // Where the bytes of the buffer begin that are taken and still held (up to Room's pointer).
    const char* HeldStart() const { return start_; }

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
    // sets start_, next_ and end_ to the buffer.
    virtual void MakeRoom(std::size_t size) = 0;

    char* start_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

// A sink that keeps the bytes in memory.
class StringSink final : public ByteSink {
  public:
    std::int64_t Position() override { return static_cast<std::int64_t>(Taken()); }
    void WriteAt(std::int64_t position, std::string_view bytes) override {
        bytes_.replace(static_cast<std::size_t>(position), bytes.size(), bytes);
    }
    // The bytes taken so far; the room after them is given up (the next Room makes it anew).
    const std::string& Bytes() {
        bytes_.resize(Taken());
        PointAt(bytes_.size());
        end_ = next_;
        return bytes_;
    }
    void Clear() {
        bytes_.clear();
        PointAt(0);
    }
    void Reserve(std::size_t size) { bytes_.reserve(size); }

  private:
    std::size_t Taken() const { return static_cast<std::size_t>(next_ - start_); }
    void PointAt(std::size_t taken) {
        start_ = bytes_.data();
        next_ = start_ + taken;
        end_ = start_ + bytes_.size();
    }
    void MakeRoom(std::size_t size) override {
        const std::size_t taken = Taken();
        bytes_.resize(std::max({taken + size, 2 * bytes_.size(), bytes_.capacity()}));
        PointAt(taken);
    }

    std::string bytes_;
};

}  // namespace tarvex
