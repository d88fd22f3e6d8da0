// A buffered byte stream read by the scanners: standard input for the dialogue, the spectrum file for the reader.
//
// The stream owns neither the ByteReader that hands it bytes nor its buffer
// (byte_stream.h). The reader hands them in large pieces, into storage that
// the caller owns, so a token may span any refill. The stream keeps one byte
// of look-ahead and a count of the line feeds consumed, so that a message can
// name the line on which it stands. A failed read ends the stream like the
// end of the file, but is remembered, so that the run can tell a damaged
// input from a short one.
//
// A text file may begin with a UTF-8 byte-order mark, which editors write and
// show as nothing. The source can be told to pass over one there; it is then
// looked for when the first bytes arrive, not before, so that asking for it
// reads nothing and a failed read is met where it would have been without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "rebin/byte_stream.h"

namespace corvalen {

class ByteSource : private BufferedOver<ByteReader> {
public:
    // Made as ByteSource(reader, storage, capacity): see BufferedOver.
    using BufferedOver::BufferedOver;

    // The next byte (0..255), or -1 once the stream has ended.
    int peek() {
        if (pos_ == end_ && !refill()) [[unlikely]] return -1;
        return static_cast<unsigned char>(*pos_);
    }
    // Only after a peek() that returned a byte.
    void advance() { ++pos_; }
    // The bytes buffered and not yet consumed, for a scanner that reads them
    // where they stand; consume() passes over the first `count` of them.
    std::string_view buffered() const { return {pos_, static_cast<std::size_t>(end_ - pos_)}; }
    void consume(std::size_t count) { pos_ += count; }
    // Line feeds can only be consumed as white space, so the white-space
    // skipper counts them and nothing else pays for it.
    void countLineFeed() { ++lineFeeds_; }

    // Consumes everything up to and including the next line feed, however far
    // away; returns false when the stream ended first.
    bool skipLine();

    // The line on which the next unread byte stands, counting from 1.
    std::int64_t line() const { return lineFeeds_ + 1; }

    // The bytes of that line that are at hand in the buffer, to quote it:
    // from its start, or the buffer's where it began in an earlier piece,
    // up to its line feed or the buffer's end, at most `limit` of them.
    // Reads nothing.
    std::string_view lineAtHand(std::size_t limit) const;

    // Whether the stream ended because a read failed rather than at the end of the file.
    bool failed() const { return failed_; }

    static constexpr std::size_t kByteOrderMarkBytes = 3;

    // The stream's first bytes, if they are a whole UTF-8 byte-order mark, are
    // passed over; the bytes of a mark begun but not finished stay text. Does
    // nothing once a byte has been read, and needs storage for the whole mark:
    // with less the mark stays text.
    void passOverByteOrderMark() {
        if (pos_ == nullptr && !readerEnded_ && capacity_ >= kByteOrderMarkBytes) markPending_ = true;
    }

private:
    bool refill();
    bool readPiece(std::size_t kept);
    bool startPastMark();

    const char* pos_ = nullptr;
    const char* end_ = nullptr;
    bool markPending_ = false;
    bool readerEnded_ = false;  // the reader has nothing more; what is buffered is still to come
    bool readerFailed_ = false;
    bool failed_ = false;
    std::int64_t lineFeeds_ = 0;
};

}  // namespace corvalen
