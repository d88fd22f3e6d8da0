// Flushing for the buffered byte sink.
#include "rebin/byte_sink.h"

namespace corvalen {

void ByteSink::pass(const char* data, std::size_t size) {
    if (size == 0) return;
    // Counted even after the file has failed, so handedOn stays a position in what the writer was
    // given.
    handedOn_ += size;
    if (!failed_ && !file_->writeAll(data, size)) failed_ = true;
    if (echo_ != nullptr) echo_->writeAll(data, size);
}

bool ByteSink::flush() {
    pass(storage_, used_);
    used_ = 0;
    return !failed_;
}

void ByteSink::writeSlow(std::string_view bytes) {
    flush();
    // After the flush the buffer is empty, so a smaller piece always fits; a larger one goes
    // straight on, uncopied.
    if (bytes.size() >= capacity_) {
        pass(bytes.data(), bytes.size());
        return;
    }
    std::memcpy(storage_, bytes.data(), bytes.size());
    used_ = bytes.size();
}

}  // namespace corvalen
