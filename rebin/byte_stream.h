// What the byte streams borrow: the file they read or write, and the buffer they fill or drain.
//
// ByteSource and ByteSink own neither. A file is reached through ByteReader
// or ByteWriter, which whoever owns it implements (an open file, a standard
// stream, a Python file object, a test's memory) and closes. The buffer is
// storage that the stream's caller lends it and keeps, so that a stream
// allocates nothing; a stream is therefore neither copied nor moved, because
// a second object would share the buffer. BufferedOver holds both for either
// stream and says that once; it is inline and plain, so that a scanner's
// loop over the buffer costs what it would with the members in the stream
// itself.
#pragma once

#include <cstddef>

namespace corvalen {

// Where a ByteSource gets its bytes.
class ByteReader {
public:
    struct Result {
        std::size_t count;  // bytes placed; 0 without failure is the end of the file
        bool failed;        // the system reported an error; nothing more will be read
    };
    // Reads up to `capacity` bytes; an interrupted call is retried, not failed.
    virtual Result readSome(char* into, std::size_t capacity) = 0;

protected:
    ~ByteReader() = default;
};

// Where a ByteSink puts its bytes.
class ByteWriter {
public:
    // Writes all `size` bytes, retrying short and interrupted writes; false
    // when the system refused some of them.
    virtual bool writeAll(const char* data, std::size_t size) = 0;

protected:
    ~ByteWriter() = default;
};

// A stream over `file`, buffered in the `capacity` bytes at `storage`.
template <class File>
class BufferedOver {
public:
    BufferedOver(File& file, char* storage, std::size_t capacity)
        : file_(&file), storage_(storage), capacity_(capacity) {}
    BufferedOver(const BufferedOver&) = delete;
    BufferedOver& operator=(const BufferedOver&) = delete;

protected:
    ~BufferedOver() = default;

    File* const file_;
    char* const storage_;
    const std::size_t capacity_;
};

}  // namespace corvalen
