// Reads and writes a Python binary file object (an open file, io.BytesIO, a compressed file) for the library's byte streams.
//
// numpy's and pandas' readers take any object with a binary read, so the
// package does too. The library reads and writes through ByteReader and
// ByteWriter with the interpreter's lock released; each piece asks for the
// lock, calls the object's readinto, read or write, and gives the lock back,
// so that other threads run between the pieces. Whatever the object raises
// is kept, ends the stream like a failed system call, and is raised again
// by the caller once the library has returned.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <optional>

#include "rebin/byte_stream.h"

namespace corvalen::python {

class FileObject final : public ByteReader, public ByteWriter {
public:
    // Borrows `object`, which its owner closes; the caller holds the lock.
    explicit FileObject(pybind11::object object);
    ~FileObject();
    FileObject(const FileObject&) = delete;
    FileObject& operator=(const FileObject&) = delete;

    // Called without the lock.
    Result readSome(char* into, std::size_t capacity) override;
    bool writeAll(const char* data, std::size_t size) override;

    // Raises what the object raised, if anything; with the lock held.
    void raiseIfFailed();

private:
    // Called in a handler, with the lock held: keeps the exception being
    // handled for raiseIfFailed, Python's own as it is, this module's as
    // the class it names, and any other as a TypeError.
    void keepFailure();

    pybind11::object object_;
    pybind11::object readInto_;  // the object's readinto, or null where it has read alone
    std::optional<pybind11::error_already_set> failure_;
};

}  // namespace corvalen::python
