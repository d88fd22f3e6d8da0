// Refills and line skipping for the buffered byte stream.
#include "rebin/byte_source.h"

#include <cstring>

namespace corvalen {

bool ByteSource::refill() {
    if (ended_) return false;
    const ByteReader::Result got = reader_->readSome(storage_, capacity_);
    if (got.count > 0) {
        pos_ = storage_;
        end_ = storage_ + got.count;
        return true;
    }
    ended_ = true;
    failed_ = got.failed;
    pos_ = end_ = storage_;
    return false;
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
