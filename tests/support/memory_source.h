// A byte source over a string in memory, for testing the scanners without any file layer.
//
// The scanners read any type with `int peek()` (the next byte 0..255, or -1
// at the end), `void advance()` and `void countLineFeed()`. This one keeps
// its position and line-feed count in the open, so a test reads what a scan
// consumed straight from `position`.
#pragma once

#include <cstddef>
#include <string_view>

namespace corvalen::testing {

struct MemorySource {
    std::string_view text;
    std::size_t position = 0;
    long lineFeeds = 0;

    int peek() const {
        return position < text.size() ? static_cast<unsigned char>(text[position]) : -1;
    }
    void advance() { ++position; }
    void countLineFeed() { ++lineFeeds; }
};

// The same text shown whole, as ByteSource shows its buffer, so that a
// number is scanned where it stands; a token that runs to the text's end is
// scanned again byte by byte, as one that runs to the end of a buffer is.
struct ShownMemorySource : MemorySource {
    std::string_view buffered() const { return text.substr(position); }
    void consume(std::size_t count) { position += count; }
};

}  // namespace corvalen::testing
