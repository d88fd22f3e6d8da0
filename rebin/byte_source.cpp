// Refills, the byte-order mark at the start, and line skipping for the buffered byte stream.
#include "rebin/byte_source.h"

#include <cstring>
#include <utility>

namespace corvalen {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr std::size_t kMarkBytes = sizeof kByteOrderMark - 1;

}  // namespace

// The next piece from the reader in place of what is buffered; false, with
// the end remembered, once the reader has nothing more.
bool ByteSource::readPiece() {
    if (readerEnded_) return false;
    const ByteReader::Result got = reader_->readSome(storage_, capacity_);
    if (got.count == 0) {
        readerEnded_ = true;
        readerFailed_ = got.failed;
        return false;
    }
    pos_ = storage_;
    end_ = storage_ + got.count;
    return true;
}

bool ByteSource::refill() {
    if (heldPos_ != nullptr) {
        pos_ = std::exchange(heldPos_, nullptr);
        end_ = heldEnd_;
        return true;
    }
    if (markPending_) {
        markPending_ = false;
        if (startPastMark()) return true;
    } else if (readPiece()) {
        return true;
    }
    pos_ = end_ = storage_;
    failed_ = readerFailed_;
    return false;
}

// The mark is compared byte by byte, since a reader may hand it out in
// pieces smaller than the mark and the storage may be smaller still. Bytes
// of a mark that a later byte or the end contradicts are text, and are
// handed out from the mark's own constant before whatever was read after them.
bool ByteSource::startPastMark() {
    std::size_t matched = 0;
    bool more = readPiece();
    while (more) {
        while (matched < kMarkBytes && pos_ != end_ && *pos_ == kByteOrderMark[matched]) {
            ++pos_;
            ++matched;
        }
        if (pos_ != end_ || matched == kMarkBytes) break;
        more = readPiece();
    }
    if (matched == kMarkBytes) return pos_ != end_ || readPiece();
    if (matched == 0) return more;
    if (more) {  // stopped at the byte that is not the mark's: it follows the begun mark
        heldPos_ = pos_;
        heldEnd_ = end_;
    }
    pos_ = kByteOrderMark;
    end_ = kByteOrderMark + matched;
    return true;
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

}  // namespace corvalen
