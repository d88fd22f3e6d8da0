// Reads and writes the descriptors of files that Python opened: the package's one edge to the operating system.
//
// Python opens the files, so that a file that does not open raises Python's
// own OSError, with its number and name, and Python's file objects own and
// close them. The conversion runs with the interpreter's lock released, so
// its reads and writes cannot go through those objects: they go to the
// descriptors here, and the system's error number is kept for the exception.
#pragma once

#include <cstddef>

#include "rebin/byte_sink.h"
#include "rebin/byte_source.h"

namespace corvalen::python {

class Descriptor final : public ByteReader, public ByteWriter {
public:
    // Borrows `fd`, which its owner closes.
    explicit Descriptor(int fd) : fd_(fd) {}

    Result readSome(char* into, std::size_t capacity) override;
    bool writeAll(const char* data, std::size_t size) override;

    // The error number of the first failed read or write, or 0.
    int error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
};

}  // namespace corvalen::python
