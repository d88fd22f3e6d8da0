// A file in memory for the byte streams: what the tests and fuzz targets read from and write to instead of a real file.
//
// The product reads through a ByteReader and writes through a ByteWriter, so
// a test can hand it bytes and take its output without touching the file
// system. Reads can be made short (as a pipe or a slow disk gives them) and
// reads or writes can be made to fail after a given number of bytes (a
// failing disk, a full one), which real files cannot be made to do on demand.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"

namespace corvalen::testing {

class MemoryFile final : public ByteReader, public ByteWriter {
public:
    MemoryFile() = default;
    explicit MemoryFile(std::string contents) : contents_(std::move(contents)) {}

    // Each read hands out at most this many bytes.
    void limitReadsTo(std::size_t bytes) { readLimit_ = bytes; }
    // Reading fails at this offset instead of returning what stands there.
    void failReadsAt(std::size_t offset) { readFailsAt_ = offset; }
    // Writing fails once the file would grow beyond this many bytes; what fits is kept.
    void failWritesBeyond(std::size_t size) { writeLimit_ = size; }

    const std::string& contents() const { return contents_; }
    int writeCalls() const { return writeCalls_; }

    Result readSome(char* into, std::size_t capacity) override {
        if (readAt_ >= readFailsAt_) return {0, true};
        const std::size_t available = std::min(contents_.size(), readFailsAt_) - readAt_;
        const std::size_t count = std::min({capacity, readLimit_, available});
        std::memcpy(into, contents_.data() + readAt_, count);
        readAt_ += count;
        return {count, false};
    }

    bool writeAll(const char* data, std::size_t size) override {
        ++writeCalls_;
        const std::size_t room = writeLimit_ - std::min(writeLimit_, contents_.size());
        contents_.append(data, std::min(size, room));
        return size <= room;
    }

private:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
    std::string contents_;
    std::size_t readAt_ = 0;
    std::size_t readLimit_ = kUnlimited;
    std::size_t readFailsAt_ = kUnlimited;
    std::size_t writeLimit_ = kUnlimited;
    int writeCalls_ = 0;
};

// A byte source over text in memory, with its own storage: the way the unit
// tests feed the scanners and the reader.
class MemoryInput {
public:
    explicit MemoryInput(std::string_view text, std::size_t capacity = sizeof storage_)
        : file_(std::string(text)), source_(file_, storage_, std::min(capacity, sizeof storage_)) {}
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    ByteSource& source() { return source_; }
    MemoryFile& file() { return file_; }

private:
    char storage_[4096];
    MemoryFile file_;
    ByteSource source_;
};

}  // namespace corvalen::testing
