// Reads and writes a borrowed descriptor, retrying interrupted and short calls.
#include "python/descriptor_io.h"

#include <unistd.h>

#include <cerrno>

namespace corvalen::python {

// Python's signal handlers interrupt system calls in every thread, so an
// interruption is retried rather than taken for a failure.
ByteReader::Result Descriptor::readSome(char* into, std::size_t capacity) {
    for (;;) {
        const ssize_t got = ::read(fd_, into, capacity);
        if (got >= 0) return {static_cast<std::size_t>(got), false};
        if (errno != EINTR) {
            if (error_ == 0) error_ = errno;
            return {0, true};
        }
    }
}

bool Descriptor::writeAll(const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd_, data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            if (error_ == 0) error_ = put < 0 ? errno : EIO;
            return false;
        }
    }
    return true;
}

}  // namespace corvalen::python
