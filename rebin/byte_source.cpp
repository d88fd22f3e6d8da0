// Refills, the byte-order mark at the start, and line skipping for the buffered byte stream.
#include "rebin/byte_source.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

namespace corvalen {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::ptrdiff_t kMarkBytes = ByteSource::kByteOrderMarkBytes;
static_assert(sizeof kByteOrderMark - 1 == ByteSource::kByteOrderMarkBytes);

}  // namespace

// The next piece from the reader after the first `kept` bytes of the
// storage; false, with the end remembered, once the reader has nothing more.
// A reader that claims more bytes than it had room for (a faulty one, or a
// Python object's readinto) would have the scanners read past the storage:
// its count is not believed, and the stream fails as on a failed read.
bool ByteSource::readPiece(std::size_t kept) {
    if (readerEnded_) return false;
    const std::size_t room = capacity_ - kept;
    const ByteReader::Result got = file_->readSome(storage_ + kept, room);
    if (got.count == 0 || got.count > room) [[unlikely]] {
        readerEnded_ = true;
        readerFailed_ = got.failed || got.count != 0;
        return false;
    }
    pos_ = storage_;
    end_ = storage_ + kept + got.count;
    return true;
}

bool ByteSource::refill() {
    if (std::exchange(markPending_, false) ? startPastMark() : readPiece(0)) return true;
    pos_ = end_ = storage_;
    failed_ = readerFailed_;
    return false;
}

// A reader may hand out fewer bytes than the mark has, so pieces are
// gathered until there are as many or the reader ends, and compared once.
bool ByteSource::startPastMark() {
    pos_ = end_ = storage_;
    while (end_ - storage_ < kMarkBytes && readPiece(static_cast<std::size_t>(end_ - storage_))) {
    }
    if (end_ - storage_ >= kMarkBytes && std::memcmp(storage_, kByteOrderMark, kMarkBytes) == 0) pos_ += kMarkBytes;
    return pos_ != end_ || readPiece(0);
}

bool ByteSource::skipLine() {
    for (;;) {
        if (pos_ == end_ && !refill()) return false;
        const void* lineFeed = std::memchr(pos_, '\n', static_cast<std::size_t>(end_ - pos_));
        if (lineFeed != nullptr) {
            pos_ = static_cast<const char*>(lineFeed) + 1;
            ++lineFeeds_;
            return true;
        }
        pos_ = end_;
    }
}

std::string_view ByteSource::lineAtHand(std::size_t limit) const {
    if (pos_ == nullptr) return {};
    const char* start = pos_;
    while (start > storage_ && start[-1] != '\n') --start;
    const std::size_t available = static_cast<std::size_t>(end_ - start);
    const std::string_view rest(start, std::min(available, limit));
    return rest.substr(0, rest.find('\n'));
}

}  // namespace corvalen
