// Where the CSV writers put their bytes: a file in the program, memory in tests and tools.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvex {

class ByteSink {
  public:
    virtual ~ByteSink() = default;
    // Writes bytes at the write position, which moves on by their count.
    virtual void Write(std::string_view bytes) = 0;
    // The write position: where the next byte goes.
    virtual std::int64_t Position() = 0;
    // Writes bytes over earlier ones, starting at position.
    virtual void WriteAt(std::int64_t position, std::string_view bytes) = 0;
};

// A sink that keeps the bytes in memory.
class StringSink final : public ByteSink {
  public:
    void Write(std::string_view bytes) override { bytes_.append(bytes); }
    std::int64_t Position() override { return static_cast<std::int64_t>(bytes_.size()); }
    void WriteAt(std::int64_t position, std::string_view bytes) override {
        bytes_.replace(static_cast<std::size_t>(position), bytes.size(), bytes);
    }
    const std::string& Bytes() const { return bytes_; }
    void Clear() { bytes_.clear(); }
    void Reserve(std::size_t size) { bytes_.reserve(size); }

  private:
    std::string bytes_;
};

}  // namespace tarvex
